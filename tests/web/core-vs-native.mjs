// The WebAssembly core against the native firmware-update: for the example firmware and
// HEX and raw files from the tests, the checksum, the load report and every report of each
// kind at two report lengths must be byte-identical.
//   node --no-experimental-fetch tests/web/core-vs-native.mjs CLI CORE_JS SCRATCH_DIR
// (run from the source folder; Node's fetch would make the core fetch its .wasm as a URL).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { resolve } from 'node:path';

import { download, loadCore, loadFile, nativeTool, putFile, reportLines, standInDevice } from './core-session.mjs';

const [cli, coreJs, scratch] = process.argv.slice(2);
if (!cli || !coreJs || !scratch) throw new Error('usage: core-vs-native.mjs CLI CORE_JS SCRATCH_DIR');

const native = nativeTool(cli);

// Two raw files: one shorter than the image (zero fill) and one longer (bytes ignored).
mkdirSync(scratch, { recursive: true });
const rawFiles = [['short.bin', 10], ['long.bin', 20000]].map(([name, size]) => {
    const file = `${scratch}/${name}`;
    writeFileSync(file, Buffer.from(Array.from({ length: size }, (_, i) => (i * 37 + 11) & 0xff)));
    return file;
});
const corpus = 'tests/fuzz/corpus/hex';
const files = [
    'examples/example-firmware.hex',
    `${corpus}/linear-address.hex`,      // extended linear address, bytes dropped
    `${corpus}/segment-address.hex`,
    `${corpus}/lower-case-bad-checksum.hex`,
    `${corpus}/missing-digit.hex`,       // last digit missing: read as 0
    `${corpus}/longest-record.hex`,
    `${corpus}/eof-only.hex`,            // blank image
    ...rawFiles,
];
// Each kind at its shortest report and at a longer one, whose tail must be zero.
const kinds = [
    { name: 'block64', vendorId: 0x0f0d, productId: 0x0055, lengths: [65, 129] },
    { name: 'chunk8', vendorId: 0x1d79, productId: 0x0101, lengths: [9, 65] },
    { name: 'addressed32', vendorId: 0x1d79, productId: 0x0102, lengths: [35, 65] },
    { name: 'addressed32b', vendorId: 0x1d79, productId: 0x4000, lengths: [35, 64] },
];

const core = await loadCore(resolve(coreJs));
const checksumText = () => core._fwu_checksum().toString(16).toUpperCase().padStart(4, '0');

for (const file of files) {
    test(file, async (t) => {
        putFile(core, file);
        assert.equal(loadFile(core, file), 1, core.ccall('fwu_file_message', 'string', [], []));
        await t.test('checksum', () => {
            assert.equal(checksumText() + '\n', native('checksum', file).stdout);
        });
        await t.test('load report', () => {
            assert.equal(core.ccall('fwu_load_report', 'string', [], []), native('info', file).stdout);
        });
        for (const kind of kinds) {
            for (const length of kind.lengths) {
                await t.test(`reports ${kind.name} ${length}`, async () => {
                    const device = standInDevice(kind);
                    const { result, outcome } = await download(core, device, length);
                    // A file the flow refuses (one cut short) is refused by the native tool's
                    // flash too, with the same words, and the device receives nothing.
                    const flash = native('flash', file, '--simulate', kind.name);
                    if (flash.status !== 0) {
                        assert.equal(result, 0);
                        assert.equal(device.reports.length, 0);
                        assert.ok(flash.stderr.includes(outcome.detail.split('\n\n')[0].replace(/\.$/, '')), `${flash.stderr} / ${outcome.detail}`);
                        return;
                    }
                    assert.equal(result, 1, JSON.stringify(outcome));
                    const expected = native('reports', file, '--kind', kind.name, '--report-length', `${length}`);
                    assert.equal(expected.status, 0, expected.stderr);
                    assert.equal(reportLines(device), expected.stdout);
                });
            }
        }
    });
}

test('a failed load tells the reader\'s reason and keeps the image', () => {
    const good = 'examples/example-firmware.hex';
    const bad = `${corpus}/too-short.hex`;
    putFile(core, good);
    putFile(core, bad);
    assert.equal(loadFile(core, good), 1);
    const before = checksumText();
    assert.equal(loadFile(core, bad), 0);
    assert.equal(`firmware-update: ${core.ccall('fwu_file_message', 'string', [], [])}\n`,
        native('checksum', bad).stderr);
    assert.equal(checksumText(), before);
    assert.equal(core.ccall('fwu_load_report', 'string', [], []), '');
    assert.equal(loadFile(core, 'no/such/file.hex'), 0);
    assert.match(core.ccall('fwu_file_message', 'string', [], []), /^no\/such\/file\.hex: cannot open: /);
});

test('output report length from the collections\' items', () => {
    const cases = [
        { items: [], length: 0 },
        { items: [[0, 8, 64]], length: 65 },
        { items: [[0, 8, 2], [0, 8, 32]], length: 35 },      // one report, two items
        { items: [[0, 1, 3]], length: 2 },                   // bits round up to a byte
        { items: [[1, 8, 8], [2, 8, 63], [1, 8, 8]], length: 64 },  // the longest report wins
    ];
    for (const { items, length } of cases) {
        const flat = new Int32Array(items.flat());
        const pointer = core._malloc(Math.max(flat.byteLength, 4));
        core.HEAP32.set(flat, pointer >> 2);
        assert.equal(core._fwu_output_report_length(pointer, items.length), length, JSON.stringify(items));
        core._free(pointer);
    }
});

test('downloads that fail end in the dialog\'s words', async (t) => {
    putFile(core, 'examples/example-firmware.hex');
    loadFile(core, 'examples/example-firmware.hex');
    const block64 = kinds[0];
    await t.test('rejected at report 100: nothing more is sent', async () => {
        const device = standInDevice({ ...block64, failAt: 100 });
        const { result, outcome } = await download(core, device, 65);
        assert.equal(result, 0);
        assert.equal(outcome.headline, 'Download error!');
        assert.match(outcome.detail, /^Block64 device 0F0D:0055: report 100 of 257 \(data report 99\): NotAllowedError: /);
        assert.equal(device.reports.length, 99);
        assert.equal(core._fwu_progress(), 10000);
    });
    await t.test('a report that never completes times out', async () => {
        core._fwu_set_write_timeout(50);
        const device = standInDevice({ ...block64, hangAt: 3 });
        const { result, outcome } = await download(core, device, 65);
        core._fwu_set_write_timeout(5000);
        assert.equal(result, 0);
        assert.match(outcome.detail, /report 3 of 257 \(data report 2\): timed out after 50 ms(\n|$)/);
    });
    await t.test('a report length too short for the kind', async () => {
        const { outcome } = await download(core, standInDevice(block64), 64);
        assert.match(outcome.detail, /report length 64 is too small for Block64 reports \(65 bytes needed\)/);
    });
    await t.test('a device the browser cannot open', async () => {
        const device = standInDevice(block64);
        device.open = () => Promise.reject(new DOMException('Failed to open the device.', 'NotAllowedError'));
        const { outcome } = await download(core, device, 65);
        assert.equal(outcome.headline, "Can't open device!");
        assert.match(outcome.detail, /could not open Block64 device 0F0D:0055: NotAllowedError: Failed to open/);
    });
    await t.test('a second download while one runs does not start', async () => {
        const first = download(core, standInDevice(block64), 65);
        assert.equal(core._fwu_download(), -1);
        assert.equal((await first).result, 1);
    });
});
