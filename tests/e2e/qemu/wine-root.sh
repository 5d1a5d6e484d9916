# Builds and caches the guest root of the Windows end-to-end test (sourced by run-wine): a
# minimal Debian with wine64, which the guest mounts over 9p, and a Wine prefix made on the
# host with the same Wine (the guest would otherwise spend its first minute creating one).

wine_root_stamp() {  # what the cached root was made from; another value rebuilds it
    echo "bookworm minbase wine64 $(dpkg-query -W -f '${Version}' wine64 2>/dev/null) v1"
}

# debootstrap and apt-get inside the root need root; the first build takes about 90 s and
# 1.2 GB. Sets wine_root.
make_wine_root() {
    local cache=$1
    wine_root=$cache/wine-root
    if root_cached "$cache" wine-root "$(wine_root_stamp)"; then
        say "guest root from the cache ($wine_root)"
        return
    fi
    local start=$SECONDS
    say "building the guest root with debootstrap in $wine_root (once; about 90 s)"
    bootstrap_root "$cache" wine-root
    chroot "$wine_root" apt-get install -y -q --no-install-recommends wine64 libudev1 \
        >> "$cache/wine-root.log" 2>&1 ||
        { tail -n 20 "$cache/wine-root.log"; die "installing wine64 into the guest root failed"; }
    chroot "$wine_root" apt-get clean
    make_wine_prefix "$wine_root/wine-prefix"
    wine_root_stamp > "$cache/wine-root.complete"
    say "guest root ready in $((SECONDS - start)) s ($(du -sm "$wine_root" | cut -f1) MB)"
}

# A prefix made by the host's Wine (the same version as the root's): the winebus settings
# that make Wine list hidraw devices without SDL and without the guest's mice.
make_wine_prefix() {
    local prefix key='HKLM\System\CurrentControlSet\Services\winebus'
    prefix=$(readlink -m "$1")
    rm -rf "$prefix"
    mkdir -p "$prefix"
    (
        export WINEPREFIX=$prefix WINEDEBUG=-all DISPLAY= WINEDLLOVERRIDES="mscoree,mshtml="
        timeout 300 /usr/lib/wine/wine64 wineboot -i
        /usr/lib/wine/wine64 reg add "$key" /v "Enable SDL" /t REG_DWORD /d 0 /f
        /usr/lib/wine/wine64 reg add "$key" /v DisableInput /t REG_DWORD /d 1 /f
        /usr/lib/wine/wineserver -w
    ) > "$prefix.log" 2>&1 || { cat "$prefix.log"; die "making the Wine prefix failed"; }
    mkdir -p "$prefix.pristine"
    cp "$prefix"/*.reg "$prefix.pristine/"
}

# Puts back the registry the prefix was made with: Wine adds every device it sees to it.
restore_wine_registry() {
    cp "$1.pristine"/*.reg "$1/"
}
