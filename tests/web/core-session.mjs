// The WebAssembly core under Node, with a stand-in for the WebHID device the page would
// hand it: every sendReport is recorded (report ID first, as the native tool prints it).
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync } from 'node:fs';
import { dirname } from 'node:path';

const require = createRequire(import.meta.url);

export async function loadCore(corePath) {
    const createFwuCore = require(corePath);
    const core = await createFwuCore({ print: () => {}, printErr: () => {} });
    core.traces = [];
    console.debug = (text) => core.traces.push(String(text));
    return core;
}

// Puts `file` (a path relative to the working folder) into the module's file system under
// the same name, so that messages name it as the native tool does.
export function putFile(core, file, bytes = readFileSync(file)) {
    core.FS.mkdirTree(dirname(file));
    core.FS.writeFile(file, bytes);
}

// `signature`: a .minisig file of the module's file system given with it, as the page hands
// one chosen together with the firmware file; empty for none.
export function loadFile(core, file, signature = '') {
    return core.ccall('fwu_load_file', 'number', ['string', 'string'], [file, signature]);
}

export function setTrustedKeys(core, text) {
    return core.ccall('fwu_set_trusted_keys', 'number', ['string', 'string'], [text, 'trusted-keys.txt']);
}

export const coreText = (core, name) => core.ccall(name, 'string', [], []);

// A device that records every report; `failAt` (1-based) rejects that report the way a
// browser does when the device is unplugged; `hangAt` never settles that one.
export function standInDevice({ vendorId, productId, failAt = 0, hangAt = 0 }) {
    return {
        vendorId, productId, opened: false, reports: [],
        async open() { this.opened = true; },
        async close() { this.opened = false; },
        sendReport(reportId, data) {
            const number = this.reports.length + 1;
            if (number === hangAt) return new Promise(() => {});
            if (number === failAt) {
                return Promise.reject(new DOMException('Failed to write the report.', 'NotAllowedError'));
            }
            this.reports.push(Buffer.concat([Buffer.from([reportId]), Buffer.from(data)]));
            return Promise.resolve();
        },
    };
}

// Runs one download to `device` with output reports of `length` bytes; resolves with the
// export's result and the outcome the view was shown.
export async function download(core, device, length) {
    core.chosenDevice = device;
    core.ccall('fwu_choose_device', null, ['number', 'number', 'number'],
        [device.vendorId, device.productId, length]);
    let outcome;
    core.view = { ended(code, headline, detail) { outcome = { code, headline, detail }; } };
    const result = await core.ccall('fwu_download', 'number', [], [], { async: true });
    return { result, outcome };
}

export const reportLines = (device) =>
    device.reports.map((r) => r.toString('hex').toUpperCase() + '\n').join('');

// The native tool at `cli` as a function of its arguments.
export const nativeTool = (cli) => (...args) => {
    const run = spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 64 << 20 });
    return { status: run.status, stdout: run.stdout, stderr: run.stderr };
};
