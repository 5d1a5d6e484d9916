# Fetches a stock Debian kernel and its HID modules into a cache folder (sourced by run).

# The kernel package linux-image-amd64 depends on now, e.g. linux-image-6.1.0-58-amd64.
current_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}

# Unpacks vmlinuz and hid.ko, uhid.ko, hid-generic.ko of a .deb into folder $2; modules that
# come compressed are decompressed, since busybox insmod loads plain ones only.
extract_kernel() {
    local deb=$1 out=$2 unpacked=$2/unpacked module
    mkdir -p "$unpacked"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$unpacked" --wildcards \
        './boot/vmlinuz-*' '*/drivers/hid/hid.ko*' '*/drivers/hid/uhid.ko*' \
        '*/drivers/hid/hid-generic.ko*'
    cp "$unpacked"/boot/vmlinuz-* "$out/vmlinuz"
    for module in hid uhid hid-generic; do
        local found
        found=$(find "$unpacked" -name "$module.ko*" | head -n 1)
        [ -n "$found" ] || die "$module.ko is not in $deb"
        case $found in
            *.xz) xz -dc "$found" > "$out/$module.ko" ;;
            *.zst) zstd -qdc "$found" > "$out/$module.ko" ;;
            *.gz) gzip -dc "$found" > "$out/$module.ko" ;;
            *) cp "$found" "$out/$module.ko" ;;
        esac
    done
    rm -rf "$unpacked"
}

# Sets kernel_dir (vmlinuz + modules) and kernel_name. Without a package list (offline) the
# newest cached kernel is used.
fetch_kernel() {
    local cache=$1 package
    package=$(current_kernel_package)
    if [ -z "$package" ]; then
        package=$(ls -1 "$cache" 2>/dev/null | grep '^linux-image-' | sort -V | tail -n 1 || true)
        [ -n "$package" ] && [ -f "$cache/$package/complete" ] ||
            die "cannot tell which kernel linux-image-amd64 needs: run apt-get update"
        say "no package list: using the cached $package"
    fi
    kernel_name=${package#linux-image-}
    kernel_dir=$cache/$package
    if [ -f "$kernel_dir/complete" ]; then
        say "kernel $kernel_name from the cache ($kernel_dir)"
        return
    fi
    say "fetching $package with apt-get download"
    local download
    download=$(mktemp -d "${TMPDIR:-/tmp}/fwu-kernel.XXXXXX")
    (cd "$download" && apt-get download -q "$package" 2>&1 | grep -v '^W: Download is performed unsandboxed' || true)
    local deb
    deb=$(ls "$download"/*.deb 2>/dev/null | head -n 1 || true)
    [ -n "$deb" ] || { rm -rf "$download"; die "apt-get download $package failed"; }
    rm -rf "$kernel_dir"
    mkdir -p "$kernel_dir"
    extract_kernel "$deb" "$kernel_dir"
    rm -rf "$download"
    touch "$kernel_dir/complete"
    say "kernel $kernel_name cached in $kernel_dir"
}
