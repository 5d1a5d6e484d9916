// A stand-in for navigator.hid, installed into the page before its scripts run. It offers
// one device, whose collections describe output reports of the given items, and records
// every report sent as upper-case hex with the report ID first (as the native tool prints
// reports). `failAt` (1-based) is where the device is unplugged: that report is rejected as
// the browser rejects it and the disconnect event follows. `inputOnlyFirst` puts an
// interface without output reports before it, as a composite device shows up. `granted`:
// getDevices() returns it from the start, as after a policy or an earlier visit;
// `standInHid.plug(config, ...)` adds granted devices later, with their connect events;
// `standInHid.onReport(index)`, when set, is called as each report is written.
// Self-contained: it is serialised into the page.
export function installStandInHid({
    vendorId, productId, productName, items, failAt = 0, delayMs = 0, inputOnlyFirst = false,
    granted = false,
}) {
    const record = { reports: [], filters: null, opens: 0 };
    const hex = (bytes) => Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('').toUpperCase();
    const hid = new EventTarget();
    const dispatch = (type, device) => {
        const event = new Event(type);
        event.device = device;
        hid.dispatchEvent(event);
    };
    const grantedList = [];
    const makeDevice = (config) => {
        const device = {
            vendorId: config.vendorId, productId: config.productId, productName: config.productName,
            opened: false,
            collections: [{
                usagePage: 0xff00, usage: 1, children: [], inputReports: [], featureReports: [],
                outputReports: [{ reportId: 0, items: config.items.map(([reportSize, reportCount]) => ({ reportSize, reportCount })) }],
            }],
            async open() { record.opens++; this.opened = true; },
            async close() { this.opened = false; },
            // The bytes are taken when it is called, as a browser takes them.
            async sendReport(reportId, data) {
                if (!(data instanceof Uint8Array)) throw new TypeError('data must be a BufferSource');
                const line = hex([reportId, ...data]);
                if (record.reports.length + 1 === config.failAt) {
                    this.opened = false;
                    setTimeout(() => record.unplug(device), 0);
                    throw new DOMException('Failed to write the report.', 'NotAllowedError');
                }
                record.onReport?.(record.reports.length);
                if (config.delayMs > 0) await new Promise((resolve) => setTimeout(resolve, config.delayMs));
                record.reports.push(line);
            },
        };
        return device;
    };
    const device = makeDevice({ vendorId, productId, productName, items, failAt, delayMs });
    const inputOnly = {
        vendorId, productId, productName, opened: false,
        collections: [{ usagePage: 0xff00, usage: 2, children: [], outputReports: [], featureReports: [],
            inputReports: [{ reportId: 0, items: [{ reportSize: 8, reportCount: 8 }] }] }],
        async open() { this.opened = true; },
        async close() { this.opened = false; },
        async sendReport() { throw new DOMException('no output reports', 'NotAllowedError'); },
    };
    const interfaces = inputOnlyFirst ? [inputOnly, device] : [device];
    hid.requestDevice = async ({ filters }) => {
        record.filters = filters;
        return interfaces;
    };
    if (granted) grantedList.push(...interfaces);
    hid.getDevices = async () => [...grantedList];
    // Several at once come as one event each, once all are there.
    record.plug = (...configs) => {
        const added = configs.map(makeDevice);
        grantedList.push(...added);
        for (const each of added) dispatch('connect', each);
    };
    // Every interface of the device goes, each with its own event, as the browser says it.
    record.unplug = (gone) => {
        const index = grantedList.indexOf(gone);
        if (index >= 0) grantedList.splice(index, 1);
        dispatch('disconnect', gone);
        if (gone === device && inputOnlyFirst) dispatch('disconnect', inputOnly);
    };
    record.unplugAt = (index) => record.unplug(grantedList[index]);
    Object.defineProperty(Navigator.prototype, 'hid', { get: () => hid, configurable: true });
    window.standInHid = record;
}

export function removeHid() {
    delete Navigator.prototype.hid;
}
