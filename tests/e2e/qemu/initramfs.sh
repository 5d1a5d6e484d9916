# Builds the guest's programs, test images and initramfs (sourced by run).

# Static firmware-update and uhid-device. The programs of the guest must be static: the
# initramfs has no libraries.
build_programs() {
    local source=$1 build=$2 program
    say "building static firmware-update and uhid-device in $build"
    cmake --preset linux-static -S "$source" -B "$build" -DFWU_BUILD_TESTS=ON > "$build.configure.log" 2>&1 ||
        { cat "$build.configure.log"; die "configuring $build failed"; }
    cmake --build "$build" --target firmware-update fwu_e2e_uhid_device -j2 > "$build.build.log" 2>&1 ||
        { tail -n 40 "$build.build.log"; die "building firmware-update / uhid-device failed"; }
    for program in firmware-update uhid-device; do
        built_program "$build" "$program" > /dev/null
    done
}

# The path of a program built in folder $1, checked to be static.
built_program() {
    local found
    found=$(find "$1" -type f -name "$2" -perm -u+x -not -path '*/CMakeFiles/*' | head -n 1)
    [ -n "$found" ] || die "$2 was not built in $1"
    if readelf -l "$found" | grep -q 'Requesting program interpreter'; then
        die "$found is not static"
    fi
    echo "$found"
}

# A random 16 KB image as .bin and as Intel HEX (with the extended address record
# srec_cat starts with).
make_images() {
    local work=$1
    head -c 16384 /dev/urandom > "$work/image.bin"
    srec_cat "$work/image.bin" -binary -o "$work/image.hex" -intel -output_block_size=16
    # The same image signed for Chunk8 only, by a key made now (its secret part stays here).
    cp "$work/image.hex" "$work/signed.hex"
    minisign -G -W -p "$work/maker.pub" -s "$work/maker.key" </dev/null >/dev/null
    minisign -S -s "$work/maker.key" -m "$work/signed.hex" -t "for:Chunk8 version:e2e" \
        </dev/null >/dev/null
    say "test image: checksum $(od -An -v -tu1 "$work/image.bin" |
        awk '{ for (i = 1; i <= NF; i++) s += $i } END { printf "%04X", s % 65536 }')"
}

# One newc cpio entry without data (a folder or a device node), so /dev/console can be put
# into the archive without root: mknod needs it, the archive format does not.
newc_entry() {
    local name=$1 mode=$2 major=$3 minor=$4 ino=$5
    local namesize=$(( ${#name} + 1 ))
    printf '070701%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X%08X' \
        "$ino" "$mode" 0 0 1 0 0 0 0 "$major" "$minor" "$namesize" 0
    printf '%s\0' "$name"
    head -c $(( (4 - (110 + namesize) % 4) % 4 )) /dev/zero
}

console_archive() {
    newc_entry dev/console $(( 8#020600 )) 5 1 900001
    newc_entry 'TRAILER!!!' 0 0 0 0
}

# Writes the initramfs to stdout: busybox, the two programs, the HID modules, the images
# and the guest's init and scenarios. The kernel reads concatenated archives.
make_initramfs() {
    local work=$1 kernel=$2 build=$3 guest=$4 root=$1/root
    mkdir -p "$root"/{bin,dev,etc,proc,sys,tmp,lib/modules,e2e}
    cp /bin/busybox "$(built_program "$build" firmware-update)" \
        "$(built_program "$build" uhid-device)" "$root/bin/"
    cp "$kernel"/hid.ko "$kernel"/uhid.ko "$kernel"/hid-generic.ko "$root/lib/modules/"
    cp "$work/image.bin" "$work/image.hex" "$work/signed.hex" "$work/signed.hex.minisig" \
        "$work/maker.pub" "$guest/scenarios.sh" "$root/e2e/"
    install -m 755 "$guest/init" "$root/init"
    (cd "$root" && find . -mindepth 1 | LC_ALL=C sort | cpio -o -H newc -R 0:0 --quiet)
    console_archive
}
