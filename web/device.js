// The browser's side of choosing a device: whether WebHID is there, the chooser, and the
// output report items the length is computed from.

export const WEBHID_BROWSERS = 'Google Chrome, Microsoft Edge or Opera on a desktop computer';

// Why this page cannot reach a device here, or null when it can.
export function webHidProblem() {
    if (!window.isSecureContext) {
        return 'This page reaches USB devices only when it is served over https:// or from ' +
            'localhost; it was opened from an address the browser does not trust.';
    }
    if (!('hid' in navigator) || !navigator.hid) {
        return 'This browser cannot reach USB devices from a web page: it has no WebHID. ' +
            `Open this page in a Chromium-based browser: ${WEBHID_BROWSERS}. ` +
            'Firefox and Safari do not have WebHID.';
    }
    return null;
}

// Whether `device` is one the page can flash: one of the kinds in `filters` (requestDevice
// filters) with output reports. A device with several HID interfaces comes as one HIDDevice
// per interface; only the ones with output reports take reports.
export function isSupported(device, filters) {
    return filters.some((f) => f.vendorId === device.vendorId && f.productId === device.productId) &&
        outputReportItems(device).length > 0;
}

// Shows the browser's chooser, limited to the supported devices; null when the user chose
// none. Must run inside a click handler.
export async function requestDevice(filters) {
    const devices = await navigator.hid.requestDevice({ filters });
    return devices.find((device) => isSupported(device, filters)) ?? devices[0] ?? null;
}

// The supported devices the browser has already let this page use (an earlier choice, or a
// policy of a managed browser), in the order of the kind table.
export async function grantedDevices(filters) {
    const devices = (await navigator.hid.getDevices()).filter((device) => isSupported(device, filters));
    const rank = (device) => filters.findIndex((f) => f.vendorId === device.vendorId && f.productId === device.productId);
    return devices.sort((a, b) => rank(a) - rank(b));
}

function collectItems(collections, items) {
    for (const collection of collections ?? []) {
        for (const report of collection.outputReports ?? []) {
            for (const item of report.items ?? []) {
                items.push([report.reportId ?? 0, item.reportSize ?? 0, item.reportCount ?? 0]);
            }
        }
        collectItems(collection.children, items);
    }
    return items;
}

// [reportId, reportSize, reportCount] of every output report item of the device.
export function outputReportItems(device) {
    return collectItems(device.collections, []);
}
