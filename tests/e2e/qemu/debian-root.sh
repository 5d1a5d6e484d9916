# What the guest roots shared over 9p have in common (sourced with wine-root.sh and
# chromium-root.sh): a cached root is kept while its stamp matches, and a fresh one starts as
# a minimal Debian made by debootstrap.

# root_cached CACHE NAME STAMP: whether CACHE/NAME was completed from STAMP.
root_cached() { [ "$(cat "$1/$2.complete" 2>/dev/null)" = "$3" ]; }

# bootstrap_root CACHE NAME: a fresh minimal bookworm in CACHE/NAME, logged to
# CACHE/NAME.log. Needs root and the Debian mirror.
bootstrap_root() {
    local root=$1/$2 log=$1/$2.log
    command -v debootstrap >/dev/null ||
        die "debootstrap is missing: apt-get install -y debootstrap"
    [ "$(id -u)" = 0 ] || die "building the guest root needs root (debootstrap)"
    rm -f "$1/$2.complete"
    mkdir -p "$1"
    # Once more when it fails: a debootstrap in a busy run was once seen to stop mid-way with
    # nothing in its log, and to pass when run again.
    local attempt
    for attempt in 1 2; do
        rm -rf --one-file-system "$root"
        debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian > "$log" 2>&1 &&
            return 0
        tail -n 20 "$log"
        [ $attempt = 1 ] && say "debootstrap of $root failed; trying once more"
    done
    die "debootstrap failed (log: $log)"
}
