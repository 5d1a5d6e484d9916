// A stand-in for navigator.hid, installed into the page before its scripts run. It offers
// one device, whose collections describe output reports of the given items, and records
// every report sent as upper-case hex with the report ID first (as the native tool prints
// reports). `failAt` (1-based) is where the device is unplugged: that report is rejected as
// the browser rejects it and the disconnect event follows. `inputOnlyFirst` puts an
// interface without output reports before it, as a composite device shows up.
// Self-contained: it is serialised into the page.
export function installStandInHid({
    vendorId, productId, productName, items, failAt = 0, delayMs = 0, inputOnlyFirst = false,
}) {
    const record = { reports: [], filters: null, opens: 0 };
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('').toUpperCase();
    const device = {
        vendorId, productId, productName, opened: false,
        collections: [{
            usagePage: 0xff00, usage: 1, children: [], inputReports: [], featureReports: [],
            outputReports: [{ reportId: 0, items: items.map(([reportSize, reportCount]) => ({ reportSize, reportCount })) }],
        }],
        async open() { record.opens++; this.opened = true; },
        async close() { this.opened = false; },
        async sendReport(reportId, data) {
            if (!(data instanceof Uint8Array)) throw new TypeError('data must be a BufferSource');
            if (record.reports.length + 1 === failAt) {
                this.opened = false;
                setTimeout(() => {
                    const event = new Event('disconnect');
                    event.device = device;
                    hid.dispatchEvent(event);
                }, 0);
                throw new DOMException('Failed to write the report.', 'NotAllowedError');
            }
            if (delayMs > 0) await new Promise((resolve) => setTimeout(resolve, delayMs));
            record.reports.push(hex([reportId, ...data]));
        },
    };
    const hid = new EventTarget();
    const inputOnly = {
        vendorId, productId, productName, opened: false,
        collections: [{ usagePage: 0xff00, usage: 2, children: [], outputReports: [], featureReports: [],
            inputReports: [{ reportId: 0, items: [{ reportSize: 8, reportCount: 8 }] }] }],
        async open() { this.opened = true; },
        async close() { this.opened = false; },
        async sendReport() { throw new DOMException('no output reports', 'NotAllowedError'); },
    };
    hid.requestDevice = async ({ filters }) => {
        record.filters = filters;
        return inputOnlyFirst ? [inputOnly, device] : [device];
    };
    hid.getDevices = async () => [];
    Object.defineProperty(Navigator.prototype, 'hid', { get: () => hid, configurable: true });
    window.standInHid = record;
}

export function removeHid() {
    delete Navigator.prototype.hid;
}
