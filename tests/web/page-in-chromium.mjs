// The page in the system's headless Chromium, with a stand-in navigator.hid: load, connect,
// download; the reports the page sends equal the native tool's for that kind and length.
//   node tests/web/page-in-chromium.mjs CLI WEB_DIR OUT_DIR
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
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

before(async () => {
    server = await serveFolder(webDir);
    url = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        args: ['--no-sandbox', '--disable-gpu', '--window-size=900,760'],
    });
});
after(async () => {
    await browser?.close();
    server?.close();
});

// A fresh page with `prepare(config)` run before the page's scripts; resolves once the
// core has started.
async function openPage(prepare, config) {
    const page = await browser.newPage();
    await page.setViewport({ width: 900, height: 760 });
    page.on('pageerror', (error) => pageErrors.push(error.message));
    page.on('console', (message) => {
        if (message.type() === 'error') pageErrors.push(message.text());
    });
    page.on('response', (response) => {
        if (response.status() >= 400) pageErrors.push(`${response.status()} ${response.url()}`);
    });
    if (prepare) await page.evaluateOnNewDocument(prepare, config);
    const start = performance.now();
    await page.goto(url);
    await page.waitForSelector('body[data-state="ready"]', { timeout: 15000 });
    page.loadMilliseconds = performance.now() - start;
    return page;
}

const text = (page, selector) => page.$eval(selector, (element) => element.textContent);
const native = (...args) => spawnSync(cli, args, { encoding: 'latin1', maxBuffer: 64 << 20 });

async function loadFile(page, file) {
    const input = await page.$('#file-input');
    await input.uploadFile(file);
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

test('a device unplugged at report 100: "Download error!" naming report 100', async () => {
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
    await page.close();
});

test('a browser without WebHID is told which browsers have it', async () => {
    const page = await openPage(removeHid);
    const message = await text(page, '#no-webhid');
    assert.match(message, /has no WebHID/);
    assert.match(message, /Google Chrome, Microsoft Edge or Opera/);
    assert.equal(await page.$eval('#connect', (button) => button.disabled), true);
    assert.equal((await downloadAndWait(page)).headline, 'You must open a file!');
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

test('the page raised no script errors (the Content-Security-Policy let everything run)', () => {
    assert.deepEqual(pageErrors, []);
});
