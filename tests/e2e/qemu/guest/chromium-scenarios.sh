# The web page's scenarios in Chromium, run by busybox sh inside the shared root (see
# root-init): the loopback for the page's server, udevd for the browser's device events,
# then browser-scenarios.mjs, which plugs the devices, drives Chromium and prints the
# E2E lines.
mkdir -p /tmp/bin
/e2e/bin/busybox --install -s /tmp/bin
export PATH=/usr/bin:/usr/sbin:/bin:/sbin:/tmp/bin:/e2e/bin HOME=/root
mount -t tmpfs run /run
ip link set lo up || echo "E2E NOTE the loopback did not come up"
/lib/systemd/systemd-udevd --daemon > /tmp/udevd.log 2>&1 || echo "E2E NOTE udevd did not start"
udevadm trigger --action=add > /dev/null 2>&1
udevadm settle --timeout=60 > /dev/null 2>&1
node /e2e/browser-scenarios.mjs
