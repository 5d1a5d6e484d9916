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

// Shows the browser's chooser, limited to the supported devices; null when the user chose
// none. Must run inside a click handler. A device with several HID interfaces comes as one
// HIDDevice per interface; the reports go to the first that has output reports.
export async function requestDevice(filters) {
    const devices = await navigator.hid.requestDevice({ filters });
    return devices.find((device) => outputReportItems(device).length > 0) ?? devices[0] ?? null;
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
