# Builds and caches the guest root of the real-browser test (sourced by run-chromium): a
# minimal Debian with its Chromium, Node, udev and puppeteer-core, which the guest mounts
# over 9p. Chromium comes from bookworm-security (bookworm itself has an older one).

chromium_root_stamp() {  # what the cached root was made from; another value rebuilds it
    echo "bookworm minbase chromium nodejs udev $(sha256sum < "$source_dir/tests/web/package-lock.json" | cut -c1-16) v1"
}

# The root's apt sources: the host's own archive and its security archive.
chromium_root_sources() {
    echo "deb http://deb.debian.org/debian bookworm main"
    echo "deb http://deb.debian.org/debian-security bookworm-security main"
}

# debootstrap and apt-get inside the root need root; the first build takes about 6 min and
# 1.1 GB (252 s here). Sets chromium_root.
make_chromium_root() {
    local cache=$1
    chromium_root=$cache/chromium-root
    if root_cached "$cache" chromium-root "$(chromium_root_stamp)"; then
        say "guest root from the cache ($chromium_root)"
        return
    fi
    local start=$SECONDS log=$cache/chromium-root.log
    say "building the guest root with debootstrap in $chromium_root (once; about 4-6 min)"
    bootstrap_root "$cache" chromium-root
    chromium_root_sources > "$chromium_root/etc/apt/sources.list"
    { chroot "$chromium_root" apt-get update -q &&
      chroot "$chromium_root" apt-get install -y -q --no-install-recommends \
          chromium nodejs libudev1 udev fonts-dejavu-core; } >> "$log" 2>&1 ||
        { tail -n 20 "$log"; die "installing Chromium into the guest root failed"; }
    chroot "$chromium_root" apt-get clean
    # puppeteer-core as the web tests pin it, installed on the host and copied in.
    # The web tests share that folder: installed again only when its lock file changed.
    if [[ ! $source_dir/tests/web/node_modules/.package-lock.json -nt $source_dir/tests/web/package-lock.json ]]; then
        (cd "$source_dir/tests/web" && npm ci --no-audit --no-fund) >> "$log" 2>&1 ||
            { tail -n 20 "$log"; die "npm ci in tests/web failed"; }
    fi
    mkdir -p "$chromium_root/opt/fwu-browser"
    cp -a "$source_dir/tests/web/node_modules" "$chromium_root/opt/fwu-browser/"
    chromium_root_stamp > "$cache/chromium-root.complete"
    say "guest root ready in $((SECONDS - start)) s ($(du -sm "$chromium_root" | cut -f1) MB)"
}
