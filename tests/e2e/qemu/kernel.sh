# Fetches a stock Debian kernel and its HID modules into a cache folder (sourced by run).

# The kernel package linux-image-amd64 depends on now, e.g. linux-image-6.1.0-58-amd64.
current_kernel_package() {
    apt-cache depends linux-image-amd64 2>/dev/null |
        awk '$1 == "Depends:" && $2 ~ /^linux-image-[0-9]/ { print $2; exit }'
}

# The modules the guests load: HID and uhid, and for the Windows test's guest, whose root is
# shared by the host over 9p, virtio and 9p.
kernel_modules="hid uhid hid-generic virtio_ring virtio virtio_pci_modern_dev \
virtio_pci_legacy_dev virtio_pci netfs fscache 9pnet 9pnet_virtio 9p"

# Unpacks vmlinuz and the modules of a .deb into folder $2; modules that come compressed are
# decompressed, since busybox insmod loads plain ones only.
extract_kernel() {
    local deb=$1 out=$2 unpacked=$2/unpacked module
    mkdir -p "$unpacked"
    dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$unpacked" --wildcards \
        './boot/vmlinuz-*' '*/drivers/hid/hid.ko*' '*/drivers/hid/uhid.ko*' \
        '*/drivers/hid/hid-generic.ko*' '*/drivers/virtio/virtio*.ko*' '*/fs/netfs/*.ko*' \
        '*/fs/fscache/*.ko*' '*/net/9p/*.ko*' '*/fs/9p/*.ko*'
    cp "$unpacked"/boot/vmlinuz-* "$out/vmlinuz"
    for module in $kernel_modules; do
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

# A cache folder holds the kernel and all of today's modules.
kernel_cached() { [ "$(cat "$1/complete" 2>/dev/null)" = "$kernel_modules" ]; }

# Sets kernel_dir (vmlinuz + modules) and kernel_name. Without a package list (offline) the
# newest cached kernel is used.
fetch_kernel() {
    local cache=$1 package
    package=$(current_kernel_package)
    if [ -z "$package" ]; then
        package=$(ls -1 "$cache" 2>/dev/null | grep '^linux-image-' | sort -V | tail -n 1 || true)
        [ -n "$package" ] && kernel_cached "$cache/$package" ||
            die "cannot tell which kernel linux-image-amd64 needs: run apt-get update"
        say "no package list: using the cached $package"
    fi
    kernel_name=${package#linux-image-}
    kernel_dir=$cache/$package
    if kernel_cached "$kernel_dir"; then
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
    echo "$kernel_modules" > "$kernel_dir/complete"
    say "kernel $kernel_name cached in $kernel_dir"
}
