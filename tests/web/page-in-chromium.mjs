// The page in the system's headless Chromium, with a stand-in navigator.hid: load, connect,
// download; the reports the page sends equal the native tool's for that kind and length.
//   node tests/web/page-in-chromium.mjs CLI WEB_DIR OUT_DIR
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { copyFileSync, cpSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

import { serveFolder } from '../../scripts/static-server.mjs';
import { installStandInHid, removeHid } from './stand-in-hid.js';

const [cli, webDir, outDir] = process.argv.slice(2);
if (!cli || !webDir || !outDir) throw new Error('usage: page-in-chromium.mjs CLI WEB_DIR OUT_DIR');
const example = 'examples/example-firmware.hex';
const tooShort = 'tests/fuzz/corpus/hex/too-short.hex';

let server;
let browser;
let url;
const pageErrors = [];
// A site without a firmware/ folder answers 404 for its index: the page then offers nothing.
const absentIndex = (address, status = 404) => status === 404 && /\/firmware\/index\.json$/.test(address ?? '');

before(async () => {
    server = await serveFolder(webDir);
    url = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        // Chromium's address-bar popup, which a browser without a window never shows, is otherwise
        // made at start and keeps a renderer busy.
        args: ['--no-sandbox', '--disable-gpu', '--window-size=900,760',
            '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
    });
});
after(async () => {
    await browser?.close();
    server?.close();
});

// A fresh page with `prepare(config)` run before the page's scripts; resolves once the
// core has started. `keysAnswer(request)`, when given, answers the fetch of trusted-keys.txt
// (puppeteer's request.abort or request.respond), whose failure is then no fault.
async function openPage(prepare, config, at = url, keysAnswer = null) {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 760 });
    const planned = (address) => keysAnswer !== null && /\/trusted-keys\.txt$/.test(address ?? '');
    const expected = (address, status) => absentIndex(address, status) || planned(address);
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error' && !expected(message.location()?.url)) pageErrors.push(message.text());
    });
    page.on('response', (response) => {
        if (response.status() >= 400 && !expected(response.url(), response.status())) pageErrors.push(`${response.status()} ${response.url()}`);
    });
    if (keysAnswer) {
        await page.setRequestInterception(true);
        page.on('request', (request) => (planned(request.url()) ? keysAnswer(request) : request.continue()));
    }
    if (prepare) await page.evaluateOnNewDocument(prepare, config);
    const start = performance.now();
    await page.goto(at);
    await page.waitForSelector('body[data-state="ready"]', { timeout: 15000 });
    page.loadMilliseconds = performance.now() - start;
    return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const native = (...args) => spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 64 << 20 });

// `signature`: a .minisig chosen together with the file.
async function loadFile(page, file, signature = null) {
    const input = await page.$('#file-input');
    await input.uploadFile(...(signature ? [file, signature] : [file]));
    await page.waitForFunction((name) => document.getElementById('file-name').textContent === name,
        {}, file.split('/').pop());
}

async function downloadAndWait(page) {
    await page.click('#download');
    await page.waitForSelector('#outcome:not([hidden])', { timeout: 30000 });
    return { headline: await text(page, '#outcome-headline'), detail: await text(page, '#outcome-detail') };
}

const controlsEnabled = (page) => page.$$eval('#file-input, #connect, #download',
    (controls) => controls.every((control) => !control.disabled));

test('load, connect, download: the reports equal the native tool\'s', async () => {
    // Two items in one report: 2 address bytes and 32 data bytes make 35 with the ID byte.
    const page = await openPage(installStandInHid,
        { vendorId: 0x1d79, productId: 0x0102, productName: 'Stand-in <b>pad</b>', items: [[8, 2], [8, 32]], delayMs: 1 });
    console.log(`# page ready in ${page.loadMilliseconds.toFixed(0)} ms`);
    assert.equal(`firmware-update ${(await text(page, 'footer #version')).replace('Firmware Update ', '')}\n`,
        native('--version').stdout, 'the foot of the page names the release, as the tool does');
    await loadFile(page, example);
    assert.equal(await text(page, '#checksum') + '\n', native('checksum', example).stdout);
    await page.click('#connect');
    await page.waitForFunction(() => document.getElementById('device').textContent !== '');
    assert.equal(await text(page, '#device'),
        'Addressed32 device 1D79:0102 \u2013 Stand-in <b>pad</b> (output reports of 35 bytes)');
    assert.deepEqual((await page.evaluate(() => window.standInHid.filters)).map((f) => [f.vendorId, f.productId]),
        [[0x0f0d, 0x0055], [0x1d79, 0x0101], [0x1d79, 0x0102], [0x1d79, 0x0110], [0x1d79, 0x4000]]);

    await page.click('#download');
    await page.waitForSelector('body[data-state="downloading"]');
    assert.equal(await page.$eval('#download', (button) => button.disabled), true);
    await page.evaluate(() => document.getElementById('download').click());  // ignored
    await page.waitForSelector('#outcome:not([hidden])', { timeout: 30000 });
    assert.equal(await text(page, '#outcome-headline'), 'Download successful!');
    assert.equal(await page.$eval('#progress', (bar) => bar.value), 10000);
    assert.equal(await controlsEnabled(page), true);
    const sent = await page.evaluate(() => window.standInHid.reports.map((line) => `${line}\n`).join(''));
    const expected = native('reports', example, '--kind', 'addressed32', '--report-length', '35');
    assert.equal(expected.status, 0, expected.stderr);
    assert.equal(sent, expected.stdout);
    mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: `${outDir}/page-after-download.png` });
    await page.close();
});

test('a device unplugged at report 100: "Download error!" naming report 100, then advice to reconnect', async () => {
    const page = await openPage(installStandInHid, {
        vendorId: 0x0f0d, productId: 0x0055, productName: 'Stand-in', items: [[8, 64]], failAt: 100,
        inputOnlyFirst: true,
    });
    await loadFile(page, example);
    await page.click('#connect');
    await page.waitForFunction(() => document.getElementById('device').textContent !== '');
    const outcome = await downloadAndWait(page);
    assert.equal(outcome.headline, 'Download error!');
    assert.match(outcome.detail, /^Block64 device 0F0D:0055: report 100 of 257 \(data report 99\): NotAllowedError: /);
    assert.equal(await page.evaluate(() => window.standInHid.reports.length), 99);
    assert.equal(await controlsEnabled(page), true);
    await page.waitForFunction(() => document.getElementById('device').textContent.endsWith('unplugged'));
    // Both interfaces said disconnect: the line says it once.
    assert.equal(await text(page, '#device'), 'Block64 device 0F0D:0055 \u2013 Stand-in (output reports of 65 bytes) \u2013 unplugged');
    assert.match(await text(page, '#outcome-detail'), /data report 99\): NotAllowedError: .*\n\nThe device was unplugged\. Plug it in again .* or press Connect, then click Download\.$/s);
    assert.equal((await downloadAndWait(page)).detail, 'No device chosen: press Connect and choose the device.');
    await page.close();
});

test('devices already granted: one is chosen without Connect, several are offered, a plugged one is chosen', async () => {
    const block64 = { vendorId: 0x0f0d, productId: 0x0055, productName: 'Pad A', items: [[8, 64]] };
    const chunk8 = { vendorId: 0x1d79, productId: 0x0101, productName: 'Pad B', items: [[8, 8]] };
    const deviceLine = (page) => text(page, '#device');

    // One granted at load (behind an interface without output reports): chosen, and flashed.
    let page = await openPage(installStandInHid, { ...block64, granted: true, inputOnlyFirst: true });
    assert.equal(await deviceLine(page), 'Block64 device 0F0D:0055 \u2013 Pad A (output reports of 65 bytes)');
    assert.equal(await page.$eval('#device-choice-row', (row) => row.hidden), true);
    await loadFile(page, example);
    assert.equal((await downloadAndWait(page)).headline, 'Download successful!');
    assert.equal(await page.evaluate(() => window.standInHid.reports.length), 257);
    assert.equal(await page.evaluate(() => window.standInHid.filters), null);  // no chooser
    // A second one plugged: offered beside the chosen one, which stays chosen.
    await page.evaluate((config) => window.standInHid.plug(config), chunk8);
    await page.waitForSelector('#device-choice-row:not([hidden])');
    assert.match(await deviceLine(page), /Pad A/);
    await page.close();

    // None at load; one plugged while the page is open: chosen on its connect event.
    page = await openPage(installStandInHid, { ...block64, granted: false });
    assert.equal(await deviceLine(page), '');
    await page.evaluate((config) => window.standInHid.plug(config), chunk8);
    await page.waitForFunction(() => document.getElementById('device').textContent !== '');
    assert.equal(await deviceLine(page), 'Chunk8 device 1D79:0101 \u2013 Pad B (output reports of 9 bytes)');
    // Two: nothing is chosen until the user picks one.
    await page.evaluate(() => window.standInHid.unplugAt(0));
    await page.waitForFunction(() => document.getElementById('device').textContent.endsWith('unplugged'));
    await page.evaluate((a, b) => window.standInHid.plug(a, b), block64, chunk8);
    await page.waitForFunction(() => document.getElementById('device-choice').options.length === 3);
    assert.deepEqual(await page.$$eval('#device-choice option', (options) => options.map((o) => o.textContent)), [
        'Choose one of 2 devices',
        'Block64 device 0F0D:0055 \u2013 Pad A (output reports of 65 bytes)',
        'Chunk8 device 1D79:0101 \u2013 Pad B (output reports of 9 bytes)',
    ]);
    assert.match(await deviceLine(page), /unplugged$/);
    await page.select('#device-choice', '1');
    assert.equal(await deviceLine(page), 'Chunk8 device 1D79:0101 \u2013 Pad B (output reports of 9 bytes)');
    mkdirSync(outDir, { recursive: true });
    await page.screenshot({ path: `${outDir}/page-device-choice.png` });
    await page.close();
});

// Locking the controls repaints most of the page; in a one-CPU machine that took a third of
// a download's time when it was painted while the reports went.
test('the first report waits until the locked page is painted; a page that draws no frames is not held', async () => {
    const page = await openPage(installStandInHid,
        { vendorId: 0x0f0d, productId: 0x0055, productName: 'Pad', items: [[8, 64]], granted: true });
    await loadFile(page, example);
    await page.waitForFunction(() => document.getElementById('device').textContent.includes('Pad'));
    // Animation frames counted from the moment the download locks the page to its first report.
    await page.evaluate(() => {
        const seen = window.framesSeen = { frames: 0, atFirstReport: null };
        new MutationObserver(() => {
            if (document.body.dataset.state !== 'downloading') return;
            const count = () => {
                seen.frames++;
                if (seen.atFirstReport === null) requestAnimationFrame(count);
            };
            requestAnimationFrame(count);
        }).observe(document.body, { attributes: true, attributeFilter: ['data-state'] });
        window.standInHid.onReport = (index) => {
            if (index === 0) seen.atFirstReport = seen.frames;
        };
    });
    assert.equal((await downloadAndWait(page)).headline, 'Download successful!');
    const { atFirstReport } = await page.evaluate(() => window.framesSeen);
    assert.ok(atFirstReport >= 2, `the first report went after ${atFirstReport} frames`);

    // A page whose frames never come (as a hidden one may) downloads all the same.
    await page.evaluate(() => {
        window.requestAnimationFrame = () => 0;
        window.standInHid.reports.length = 0;
    });
    assert.equal((await downloadAndWait(page)).headline, 'Download successful!');
    assert.equal(await page.evaluate(() => window.standInHid.reports.length), 257);
    await page.close();
});

test('no load while a download runs: a file dropped just before Download is refused', async () => {
    const page = await openPage(installStandInHid,
        { vendorId: 0x0f0d, productId: 0x0055, productName: 'Slow', items: [[8, 64]], delayMs: 5, granted: true });
    await loadFile(page, example);
    const checksum = await text(page, '#checksum');
    const other = ':020000000102FB\n:00000001FF\n';
    const drop = (name, contents, thenDownload = false) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([contents], name));
        document.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, cancelable: true }));
        if (thenDownload) document.getElementById('download').click();
    };
    // The drop's bytes are still being read when Download starts.
    await page.evaluate(drop, 'other.hex', other, true);
    await page.waitForSelector('body[data-state="downloading"]');
    // The bar moves while the reports go.
    await page.waitForFunction(() => { const bar = document.getElementById('progress'); return bar.value > 0 && bar.value < 10000; });
    await page.evaluate(drop, 'late.hex', other);
    await page.waitForFunction(() => document.getElementById('file-error').textContent.startsWith('late.hex'));
    assert.equal(await text(page, '#file-error'), 'late.hex was not loaded: a download of example-firmware.hex is running. Choose or drop it again when the download has ended.');
    assert.equal((await downloadAndWait(page)).headline, 'Download successful!');
    assert.equal(await text(page, '#file-name'), 'example-firmware.hex');
    assert.equal(await text(page, '#checksum'), checksum);
    const sent = await page.evaluate(() => window.standInHid.reports.map((line) => `${line}\n`).join(''));
    assert.equal(sent, native('reports', example, '--kind', 'block64', '--report-length', '65').stdout);
    // Once it has ended, the same drop loads.
    await page.evaluate(drop, 'other.hex', other);
    await page.waitForFunction(() => document.getElementById('file-name').textContent === 'other.hex');
    assert.notEqual(await text(page, '#checksum'), checksum);
    assert.equal(await text(page, '#file-error'), '');
    await page.close();
});

test('a browser without WebHID is told which browsers have it', async () => {
    const page = await openPage(removeHid);
    const message = await text(page, '#no-webhid');
    assert.match(message, /has no WebHID/);
    assert.match(message, /Google Chrome, Microsoft Edge or Opera/);
    assert.equal(await page.$eval('#connect', (button) => button.disabled), true);
    assert.equal(await page.$eval('#download', (button) => button.disabled), true);
    await page.close();
});

test('a load error shows the line number and keeps the loaded image', async () => {
    const page = await openPage(installStandInHid,
        { vendorId: 0x0f0d, productId: 0x0055, productName: 'Stand-in', items: [[8, 64]] });
    await loadFile(page, tooShort);
    assert.equal(await text(page, '#file-error'), 'too-short.hex:2: record too short for its byte count');
    assert.equal((await downloadAndWait(page)).headline, 'You must open a file!');
    await loadFile(page, example);
    const checksum = await text(page, '#checksum');
    await loadFile(page, tooShort);
    assert.equal(await text(page, '#checksum'), checksum);
    assert.match(await text(page, '#file-error'), /:2: record too short .* The image of example-firmware\.hex is still loaded\.$/);
    const outcome = await downloadAndWait(page);  // no device chosen yet
    assert.equal(outcome.headline, "Can't open device!");
    await page.close();
});

// A copy of the page whose trusted-keys.txt holds a key made for this run (minisign, no
// password), served apart; `sign(file, comment)` signs a file with that key.
async function signedSite(name) {
    const signing = `${outDir}/${name}-keys`;
    const site = `${outDir}/${name}`;
    for (const folder of [signing, site]) rmSync(folder, { recursive: true, force: true });
    mkdirSync(signing, { recursive: true });
    const minisign = (...args) => execFileSync('minisign', args, { stdio: ['ignore', 'pipe', 'pipe'] });
    const pub = `${signing}/maker.pub`;
    minisign('-G', '-W', '-p', pub, '-s', `${signing}/maker.key`);
    cpSync(webDir, site, { recursive: true });
    copyFileSync(pub, `${site}/trusted-keys.txt`);
    const server = await serveFolder(site);
    return {
        signing, site, server, trust: ['--trusted-key', pub],
        url: `http://127.0.0.1:${server.address().port}/`,
        sign: (file, comment) => minisign('-S', '-s', `${signing}/maker.key`, '-m', file, '-t', comment),
    };
}

// The example with one digit of its first data record changed: still a HEX file.
const changedExample = () =>
    readFileSync(example, 'latin1').replace(/^(:10.{8})(.)/m, (_, head, digit) => head + (digit === '0' ? '1' : '0'));

test('signed firmware: a good pair flashes; a changed file is refused in the core\'s words, nothing sent', async () => {
    const { signing, server: siteServer, trust, url: siteUrl, sign } = await signedSite('signed-site');
    const good = `${signing}/signed.hex`;
    copyFileSync(example, good);
    sign(good, 'for:Block64 version:3.1');
    const changed = `${signing}/changed.hex`;
    writeFileSync(changed, changedExample());
    copyFileSync(`${good}.minisig`, `${changed}.minisig`);
    try {
        const page = await openPage(installStandInHid,
            { vendorId: 0x0f0d, productId: 0x0055, productName: 'Signed pad', items: [[8, 64]], granted: true },
            siteUrl);
        assert.equal(await text(page, '#keys-note'), 'Only files signed by the trusted key are flashed.');
        await loadFile(page, good, `${good}.minisig`);
        const info = native('info', good, ...trust);
        assert.equal(`Signature: ${await text(page, '#signature')}\n`, info.stdout.match(/^Signature: .*\n/m)[0]);
        assert.match(await text(page, '#signature'), /^good, key [0-9A-F]+ \(minisign public key [0-9A-F]+\), version 3\.1, for Block64$/);
        assert.equal((await downloadAndWait(page)).headline, 'Download successful!');
        const sent = await page.evaluate(() => window.standInHid.reports.map((line) => `${line}\n`).join(''));
        assert.equal(sent, native('reports', good, '--kind', 'block64', '--report-length', '65').stdout);

        await loadFile(page, changed, `${changed}.minisig`);
        assert.match(await text(page, '#signature'), /^bad: /);
        const outcome = await downloadAndWait(page);
        const flash = native('flash', changed, '--simulate', 'block64', ...trust);
        assert.equal(flash.status, 5, flash.stderr);
        assert.equal(await page.$eval('#outcome', (element) => element.dataset.code), 'untrusted');
        assert.ok(flash.stderr.includes(outcome.detail.split('. ')[0]), `${flash.stderr} / ${outcome.detail}`);
        assert.match(outcome.detail, /Trusted keys are minisign \.pub files in trusted-keys\.txt beside the page\./);
        assert.equal(await page.evaluate(() => window.standInHid.reports.length), 257);  // nothing more
        // A signature alone is no firmware file.
        await (await page.$('#file-input')).uploadFile(`${good}.minisig`);
        await page.waitForFunction(() => document.getElementById('file-error').textContent.includes('is a signature'));
        await page.screenshot({ path: `${outDir}/page-signed-refusal.png` });
        await page.close();
    } finally {
        siteServer.close();
    }
});

test('firmware beside the page: the newest release signed for the device is offered and flashed; a changed one is refused', async () => {
    const { site, server: siteServer, trust, url: siteUrl, sign } = await signedSite('firmware-site');
    const firmware = `${site}/firmware`;
    mkdirSync(firmware);
    const releases = [['block64-1.2.hex', 'for:Block64 version:1.2'], ['block64-1.10.hex', 'for:block64,1d79:0102 version:1.10'],
        ['block64-1.10-rc1.hex', 'for:Block64 version:1.10-rc1'], ['chunk8-2.0.hex', 'for:Chunk8 version:2.0']];
    for (const [file, comment] of releases) {
        copyFileSync(example, `${firmware}/${file}`);
        sign(`${firmware}/${file}`, comment);
    }
    copyFileSync(example, `${firmware}/unsigned.hex`);  // no .minisig: left out of the index
    const indexRun = spawnSync(cli, ['index', firmware], { encoding: 'utf8' });
    assert.equal(indexRun.status, 0, indexRun.stderr);
    assert.match(indexRun.stderr, /unsigned\.hex has no unsigned\.hex\.minisig beside it: left out/);
    const index = JSON.parse(readFileSync(`${firmware}/index.json`, 'utf8'));
    assert.deepEqual(index.releases.map((r) => [r.file, r.version, r.for]), [
        ['chunk8-2.0.hex', '2.0', 'Chunk8'], ['block64-1.10.hex', '1.10', 'block64,1d79:0102'],
        ['block64-1.10-rc1.hex', '1.10-rc1', 'Block64'], ['block64-1.2.hex', '1.2', 'Block64']]);
    // A .minisig that is no signature stops the index, naming it; the index stays as it was.
    const broken = `${outDir}/firmware-broken`;
    rmSync(broken, { recursive: true, force: true });
    cpSync(firmware, broken, { recursive: true });
    writeFileSync(`${broken}/block64-1.2.hex.minisig`, 'untrusted comment: cut short\n');
    const brokenRun = spawnSync(cli, ['index', broken], { encoding: 'utf8' });
    assert.equal(brokenRun.status, 3);
    assert.match(brokenRun.stderr, /block64-1\.2\.hex\.minisig: .*\(not a minisign signature\); index\.json was not written/);
    assert.deepEqual(readFileSync(`${broken}/index.json`, 'utf8'), readFileSync(`${firmware}/index.json`, 'utf8'));
    try {
        const page = await openPage(installStandInHid,
            { vendorId: 0x0f0d, productId: 0x0055, productName: 'Pad', items: [[8, 64]], granted: true }, siteUrl);
        await page.waitForSelector('#release-row:not([hidden])');
        assert.equal(await text(page, '#release'), 'version 1.10 for this device (block64-1.10.hex)');
        await page.click('#release-download');
        await page.waitForSelector('#outcome:not([hidden])', { timeout: 30000 });
        assert.equal(await text(page, '#outcome-headline'), 'Download successful!');
        assert.equal(await text(page, '#file-name'), 'block64-1.10.hex');
        assert.match(await text(page, '#signature'), /^good, key .*, version 1\.10, for block64, 1d79:0102$/);
        const sent = await page.evaluate(() => window.standInHid.reports.map((line) => `${line}\n`).join(''));
        assert.equal(sent, native('reports', example, '--kind', 'block64', '--report-length', '65').stdout);
        await page.screenshot({ path: `${outDir}/page-firmware-beside.png` });

        // The release changed on the server after it was signed: refused before any report.
        writeFileSync(`${firmware}/block64-1.10.hex`, changedExample());
        await page.evaluate(() => { document.getElementById('outcome').hidden = true; });
        await page.click('#release-download');
        await page.waitForSelector('#outcome:not([hidden])', { timeout: 30000 });
        assert.equal(await page.$eval('#outcome', (element) => element.dataset.code), 'untrusted');
        const flash = native('flash', `${firmware}/block64-1.10.hex`, '--simulate', 'block64', ...trust);
        assert.equal(flash.status, 5, flash.stderr);
        assert.match(await text(page, '#outcome-detail'), /^block64-1\.10\.hex: the file does not match its signature/);
        assert.equal(await page.evaluate(() => window.standInHid.reports.length), 257);
        await page.close();

        // A Chunk8 device is offered its own release; an Addressed32B one none.
        const chunk8Page = await openPage(installStandInHid,
            { vendorId: 0x1d79, productId: 0x0101, productName: 'Pad', items: [[8, 8]], granted: true }, siteUrl);
        await chunk8Page.waitForSelector('#release-row:not([hidden])');
        assert.equal(await text(chunk8Page, '#release'), 'version 2.0 for this device (chunk8-2.0.hex)');
        await chunk8Page.close();
        const otherPage = await openPage(installStandInHid,
            { vendorId: 0x1d79, productId: 0x4000, productName: 'Pad', items: [[8, 63]], granted: true }, siteUrl);
        await otherPage.waitForFunction(() => document.getElementById('device').textContent !== '');
        assert.equal(await otherPage.$eval('#release-row', (row) => row.hidden), true);
        await otherPage.close();
    } finally {
        siteServer.close();
    }
});

test('trusted-keys.txt not fetched, or answered with other than 200 or 404: signatures required, and the page says why', async () => {
    const pad = { vendorId: 0x0f0d, productId: 0x0055, productName: 'Pad', items: [[8, 64]], granted: true };
    const cases = [
        ['connection reset', (request) => request.abort('connectionreset'), true,
            /^trusted-keys\.txt: could not be fetched: .+; signatures are required all the same\.$/],
        ['connection refused', (request) => request.abort('connectionrefused'), true, /^trusted-keys\.txt: could not be fetched/],
        ['HTTP 500', (request) => request.respond({ status: 500, body: 'server error\n' }), true,
            /^trusted-keys\.txt: the server answered 500; signatures are required all the same\.$/],
        ['HTTP 404', (request) => request.respond({ status: 404, body: 'not found\n' }), false, /^$/],
    ];
    for (const [label, answer, required, note] of cases) {
        const page = await openPage(installStandInHid, pad, url, answer);
        assert.match(await text(page, '#keys-note'), note, label);
        await loadFile(page, example);
        assert.equal(await page.$eval('#signature', (element) => element.dataset.refused), String(required), label);
        const outcome = await downloadAndWait(page);
        assert.equal(await page.$eval('#outcome', (element) => element.dataset.code), required ? 'untrusted' : 'ok', label);
        if (required) assert.match(outcome.detail, /Signatures are required: trusted-keys\.txt: /, label);
        await page.close();
    }
});

test('without a trusted key the page offers no release, not even a changed one', async () => {
    const { site, server: siteServer, sign } = await signedSite('keyless-site');
    writeFileSync(`${site}/trusted-keys.txt`, '');
    mkdirSync(`${site}/firmware`);
    copyFileSync(example, `${site}/firmware/block64-1.0.hex`);
    sign(`${site}/firmware/block64-1.0.hex`, 'for:Block64 version:1.0');
    writeFileSync(`${site}/firmware/block64-1.0.hex`, changedExample());
    writeFileSync(`${site}/firmware/index.json`, JSON.stringify({ releases: [
        { file: 'block64-1.0.hex', signature: 'block64-1.0.hex.minisig', version: '1.0', for: 'Block64' }] }));
    try {
        const page = await openPage(installStandInHid,
            { vendorId: 0x0f0d, productId: 0x0055, productName: 'Pad', items: [[8, 64]], granted: true },
            `http://127.0.0.1:${siteServer.address().port}/`);
        await page.waitForFunction(() => document.getElementById('device').textContent !== '');
        assert.equal(await page.$eval('#release-row', (row) => row.hidden), true);
        assert.equal(await text(page, '#keys-note'), '');
        await page.close();
    } finally {
        siteServer.close();
    }
});

test('the page raised no script errors (the Content-Security-Policy let everything run)', () => {
    assert.deepEqual(pageErrors, []);
});
