# Sourced by tests/release/run: a clean Debian 12 root (debootstrap minbase, with man-db and
# desktop-file-utils, which the checks use), built once into the cache folder; and the apt
# downloads of earlier runs, kept beside it so that a rerun fetches nothing again.
. "$(dirname "${BASH_SOURCE[0]}")/../e2e/qemu/debian-root.sh"

install_root_stamp() { echo "bookworm minbase man-db desktop-file-utils v1"; }

make_install_root() {  # cache-folder; sets pristine_root
    local cache=$1
    pristine_root=$cache/install-root
    if [ "$(cat "$cache/install-root.complete" 2>/dev/null)" = "$(install_root_stamp)" ]; then
        say "clean Debian root from the cache ($pristine_root)"
        return
    fi
    command -v debootstrap > /dev/null || die "debootstrap is missing: scripts/install-deps --tests"
    local start=$SECONDS
    say "building a clean Debian 12 root with debootstrap in $pristine_root (once)"
    bootstrap_root "$cache" install-root
    cp /etc/resolv.conf "$pristine_root/etc/resolv.conf"
    chroot "$pristine_root" apt-get install -y -q --no-install-recommends man-db desktop-file-utils \
        >> "$cache/install-root.log" 2>&1 ||
        { tail -n 20 "$cache/install-root.log"; die "installing man-db into the root failed"; }
    chroot "$pristine_root" apt-get clean
    install_root_stamp > "$cache/install-root.complete"
    say "clean root ready in $((SECONDS - start)) s ($(du -sm "$pristine_root" | cut -f1) MB)"
}
