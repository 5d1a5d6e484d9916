// The web page in Chromium against uhid devices, in the guest (see chromium-scenarios.sh).
// One Chromium and one tab for every scenario; the page is granted the devices by policy,
// so nothing replaces navigator.hid and nobody answers a chooser. Prints "E2E PASS name",
// "E2E FAIL name: why", "E2E NOTE ..." and, last, "E2E VERDICT PASS" or "E2E VERDICT FAIL".
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';

import { serveFolder } from './static-server.mjs';

const puppeteer = createRequire('/opt/fwu-browser/')('puppeteer-core');
const PORT = 8123;  // the policy names this origin
const URL = `http://127.0.0.1:${PORT}/`;
const IMAGE_HEX = '/e2e/image.hex';
const IMAGE_BIN = '/e2e/image.bin';
const TOOL = '/e2e/bin/firmware-update';
const LONG = 600_000;  // Chromium under emulation: minutes, not seconds
// Every wait looks again when the page's document changes. puppeteer's default, a look in
// every animation frame, makes the tab draw 60 frames a second while reports go, which in a
// one-CPU guest slows the page several times over (no user's page has that load).
const WATCH = { timeout: LONG, polling: 'mutation' };
const KINDS = { block64: ['Block64', 257], chunk8: ['Chunk8', 2049], addressed32: ['Addressed32', 512] };

const say = (line) => console.log(`E2E ${line}`);
const uptimeMs = () => Math.round(Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]) * 1000);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- Devices ----------------------------------------------------------------------------

const devices = new Map();

const hidrawNames = () => (existsSync('/sys/class/hidraw') ? readdirSync('/sys/class/hidraw') : [])
    .map((node) => readFileSync(`/sys/class/hidraw/${node}/device/uevent`, 'utf8').match(/^HID_NAME=(.*)$/m)?.[1]);

async function until(what, test, ms = 30_000) {
    for (const end = Date.now() + ms; Date.now() < end; await sleep(50)) {
        if (await test()) return;
    }
    throw new Error(`${what} did not happen within ${ms / 1000} s`);
}

// A uhid device of `kind` named `name`, real-time on the one CPU; resolves once its hidraw
// node is there.
async function plug(name, kind, ...options) {
    rmSync(`/tmp/${name}.verdict`, { force: true });
    const child = spawn('/e2e/bin/uhid-device', ['--kind', kind, '--name', name, '--expect', IMAGE_BIN,
        '--verdict', `/tmp/${name}.verdict`, '--realtime', ...options], { stdio: ['ignore', 'inherit', 'inherit'] });
    const exited = new Promise((resolve) => child.once('exit', resolve));
    devices.set(name, { child, exited });
    await until(`hidraw node of ${name}`, () => hidrawNames().includes(name));
}

function parseVerdict(name) {
    const line = readFileSync(`/tmp/${name}.verdict`, 'utf8').trim();
    return Object.fromEntries(line.split(' ').map((word) => word.split(/=(.*)/s).slice(0, 2)));
}

// The device's verdict about its current plug, leaving it plugged in.
async function verdictSoFar(name) {
    rmSync(`/tmp/${name}.verdict`, { force: true });
    devices.get(name).child.kill('SIGUSR2');
    await until(`${name}'s verdict`, () => existsSync(`/tmp/${name}.verdict`), 10_000);
    return parseVerdict(name);
}

// Unplugs it; resolves with its verdict.
async function unplug(name) {
    const device = devices.get(name);
    device.child.kill('SIGTERM');
    await device.exited;
    devices.delete(name);
    await until(`${name} gone`, () => !hidrawNames().includes(name), 10_000);
    return parseVerdict(name);
}

// Unplugged and plugged in again as a fresh device (uhid-device's SIGUSR1); resolves once the
// page has been told of the new plug (its connect event), so that the device line read next
// is about the new device, not the old one whose unplugging the page has not yet heard of.
async function replug(name) {
    const connects = () => page.evaluate(() => {
        if (window.fwuTestConnects === undefined) {
            window.fwuTestConnects = 0;
            navigator.hid.addEventListener('connect', () => { window.fwuTestConnects += 1; });
        }
        return window.fwuTestConnects;
    });
    const before = await connects();
    devices.get(name).child.kill('SIGUSR1');
    await until(`${name} gone`, () => !hidrawNames().includes(name), 10_000);
    await until(`${name} back`, () => hidrawNames().includes(name), 10_000);
    await page.waitForFunction((count) => window.fwuTestConnects > count,
        { timeout: LONG, polling: 100 }, before);
}

function expectVerdict(verdict, wanted) {
    for (const [key, value] of Object.entries(wanted)) {
        if (verdict[key] !== String(value)) {
            throw new Error(`device ${verdict.name}: ${key}=${verdict[key]}, wanted ${value} ` +
                `(${JSON.stringify(verdict)})`);
        }
    }
}

const perReportMs = (verdict) => (verdict.last_ms - verdict.first_ms) / (verdict.reports - 1);

// --- The page ---------------------------------------------------------------------------

let page;
const text = (selector) => page.$eval(selector, (element) => element.textContent);
const deviceLine = () => text('#device');

async function loadImage() {
    const input = await page.$('#file-input');
    await input.uploadFile(IMAGE_HEX, `${IMAGE_HEX}.minisig`);
    await page.waitForFunction(() => document.getElementById('file-name').textContent === 'image.hex', WATCH);
}

const settled = (selector) => page.waitForSelector(selector, WATCH);

async function download() {
    await page.click('#download');
    await settled('body[data-state="downloading"], #outcome:not([hidden])');
    await settled('#outcome:not([hidden])');
    return { headline: await text('#outcome-headline'), detail: await text('#outcome-detail') };
}

// Waits until the device line names `name` (chosen by the page on its own).
const chosenBy = (name) => page.waitForFunction((wanted) => {
    const line = document.getElementById('device').textContent;
    return line.includes(`\u2013 ${wanted} (`) && !line.endsWith('unplugged');
}, WATCH, name);

// --- Scenarios --------------------------------------------------------------------------

const figures = {};

// Three devices, one of each kind, plugged in at once: offered as a choice; each chosen
// there and flashed whole.
async function eachKindWhole() {
    for (const kind of Object.keys(KINDS)) await plug(`fwu-${kind}`, kind);
    await page.waitForFunction(() => document.getElementById('device-choice').options.length === 4, WATCH);
    const options = await page.$$eval('#device-choice option', (list) => list.map((o) => [o.value, o.textContent]));
    if (options.length !== 4) throw new Error(`the choice offers ${JSON.stringify(options)}`);
    for (const [kind, [kindName, reports]] of Object.entries(KINDS)) {
        const name = `fwu-${kind}`;
        const option = options.find(([, label]) => label.includes(`\u2013 ${name} (`));
        if (!option || !option[1].startsWith(kindName)) throw new Error(`no ${kindName} ${name} offered`);
        await page.select('#device-choice', option[0]);
        const outcome = await download();
        if (outcome.headline !== 'Download successful!') throw new Error(`${kind}: ${outcome.headline} ${outcome.detail}`);
        const verdict = await verdictSoFar(name);
        expectVerdict(verdict, { reports, complete: 'yes', image: 'match', error: 'none' });
        figures[`page ${kind}`] = perReportMs(verdict);
        say(`NOTE the page flashed ${kindName}: ${reports} reports, ${perReportMs(verdict).toFixed(2)} ms a report`);
    }
    for (const kind of Object.keys(KINDS)) await unplug(`fwu-${kind}`);
}

// The device granted when the page opened is chosen by it; it vanishes after 100 reports:
// "Download error!" names report 101, and the page says to reconnect.
async function vanishMidDownload() {
    await chosenBy('fwu-vanish');
    const outcome = await download();
    if (outcome.headline !== 'Download error!' || !/: report 101 of 257 \(data report 100\): /.test(outcome.detail)) {
        throw new Error(`outcome: ${outcome.headline} ${outcome.detail}`);
    }
    await page.waitForFunction(() => document.getElementById('device').textContent.endsWith('\u2013 unplugged'), WATCH);
    await page.waitForFunction(() => document.getElementById('outcome-detail').textContent.includes('Plug it in again'), WATCH);
    expectVerdict(await unplug('fwu-vanish'), { reports: 100, complete: 'no', error: 'none' });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Flashes the plugged `name` by the page (the bar drawn or hidden), then plugs it in again
// and waits until the page has chosen it; the time per report, the image checked whole.
async function flashByPage(name, { barHidden = false } = {}) {
    if (barHidden) await page.$eval('#progress', (bar) => { bar.style.display = 'none'; });
    const outcome = await download();
    if (barHidden) await page.$eval('#progress', (bar) => { bar.style.display = ''; });
    if (outcome.headline !== 'Download successful!') throw new Error(`page: ${outcome.headline} ${outcome.detail}`);
    return wholeThenReplug(name);
}

// The same reports by a plain loop of awaited sendReport calls in the same tab.
async function flashByLoop(name, reports) {
    await page.evaluate(async (lines, wanted) => {
        const bytes = lines.map((line) => Uint8Array.from(line.match(/../g), (pair) => parseInt(pair, 16)));
        const [device] = (await navigator.hid.getDevices()).filter((d) => d.productName === wanted && d.collections.length > 0);
        if (!device.opened) await device.open();
        for (const report of bytes) await device.sendReport(report[0], report.subarray(1));
        await device.close();
    }, reports, name);
    return wholeThenReplug(name);
}

async function wholeThenReplug(name) {
    const verdict = await verdictSoFar(name);
    expectVerdict(verdict, { reports: 257, complete: 'yes', image: 'match', error: 'none' });
    await replug(name);
    await chosenBy(name);
    return perReportMs(verdict);
}

// One Block64 device, plugged while the page is open and chosen on its connect event,
// flashed in turn by the page and by a plain loop of awaited sendReport calls in the same
// tab (the native tool's reports), three times each, then once by the page with the bar
// hidden and once by the native tool; a fresh plug for each (chosen again on its connect
// event), every one checked whole. The figures are the medians. Last, so that the browser
// has finished compiling the module in the background.
async function pageAgainstLoopAndTool() {
    const name = 'fwu-measure';
    await plug(name, 'block64', '--replug-delay', '500');
    await chosenBy(name);
    const reports = spawnSync(TOOL, ['reports', IMAGE_HEX, '--kind', 'block64', '--report-length', '65'],
        { encoding: 'latin1' }).stdout.trim().split('\n');
    const pageRuns = [];
    const loopRuns = [];
    for (let round = 0; round < 3; round++) {
        pageRuns.push(await flashByPage(name));
        loopRuns.push(await flashByLoop(name, reports));
    }
    figures.page = median(pageRuns);
    figures.loop = median(loopRuns);
    figures.pageUndrawn = await flashByPage(name, { barHidden: true });

    const tool = spawnSync('taskset', ['1', TOOL, 'flash', IMAGE_HEX], { encoding: 'utf8', timeout: 120_000 });
    if (tool.status !== 0) throw new Error(`the native tool: ${tool.status} ${tool.stdout} ${tool.stderr}`);
    const verdict = await unplug(name);
    expectVerdict(verdict, { reports: 257, complete: 'yes', image: 'match', error: 'none' });
    figures.native = perReportMs(verdict);
    const list = (runs) => runs.map((ms) => ms.toFixed(2)).join(', ');
    say(`NOTE per report (Block64, 257 reports, medians): page ${figures.page.toFixed(2)} ms ` +
        `(${list(pageRuns)}; ${figures.pageUndrawn.toFixed(2)} ms with the bar hidden), plain ` +
        `sendReport loop ${figures.loop.toFixed(2)} ms (${list(loopRuns)}), native tool ` +
        `${figures.native.toFixed(2)} ms; page / loop ${(figures.page / figures.loop).toFixed(2)}`);
}

// A device of `kind` plugged in and chosen by the page, which offers the release beside it
// signed for that kind; the outcome of its "Download".
async function offeredRelease(name, kind, file) {
    await plug(name, kind);
    await chosenBy(name);
    await page.waitForFunction((wanted) => !document.getElementById('release-row').hidden &&
        document.getElementById('release').textContent.endsWith(`(${wanted})`), WATCH, file);
    await page.$eval('#outcome', (outcome) => { outcome.hidden = true; });
    await page.click('#release-download');
    await settled('#outcome:not([hidden])');
    return { code: await page.$eval('#outcome', (outcome) => outcome.dataset.code),
        headline: await text('#outcome-headline'), detail: await text('#outcome-detail') };
}

// The Block64 release beside the page, fetched from it and flashed whole.
async function releaseFlashed() {
    const outcome = await offeredRelease('fwu-release', 'block64', 'block64-2.0.hex');
    if (outcome.headline !== 'Download successful!') throw new Error(`${outcome.headline} ${outcome.detail}`);
    if (await text('#file-name') !== 'block64-2.0.hex') throw new Error(`loaded: ${await text('#file-name')}`);
    expectVerdict(await unplug('fwu-release'), { reports: 257, complete: 'yes', image: 'match', error: 'none' });
}

// The Chunk8 release, whose .hex was changed after it was signed: refused, the device
// receives nothing.
async function changedReleaseRefused() {
    const outcome = await offeredRelease('fwu-changed', 'chunk8', 'chunk8-2.1.hex');
    if (outcome.code !== 'untrusted' || !outcome.detail.startsWith('chunk8-2.1.hex: the file does not match its signature')) {
        throw new Error(`outcome ${outcome.code}: ${outcome.headline} ${outcome.detail}`);
    }
    expectVerdict(await unplug('fwu-changed'), { reports: 0, complete: 'no' });
}

// --- Run --------------------------------------------------------------------------------

let failed = 0;
async function scenario(name, body) {
    const start = uptimeMs();
    try {
        await body();
        say(`PASS ${name} (${uptimeMs() - start} ms)`);
    } catch (error) {
        failed++;
        say(`FAIL ${name}: ${String(error.message ?? error).replace(/\s+/g, ' ')}`);
    }
}

let browser;
const server = await serveFolder('/e2e/web', PORT);
try {
    await plug('fwu-vanish', 'block64', '--vanish-after', '100');
    let start = uptimeMs();
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        timeout: LONG,
        protocolTimeout: LONG,
        // Chromium's address-bar popup, which a browser without a window never shows, is
        // otherwise made at start; in a one-CPU guest its renderer took most of the CPU for
        // minutes, while reports went.
        args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--window-size=900,760',
            '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
    });
    say(`NOTE Chromium started in ${uptimeMs() - start} ms`);
    start = uptimeMs();
    page = await browser.newPage();
    page.setDefaultTimeout(LONG);
    page.on('pageerror', (error) => say(`NOTE page error: ${error.message}`));
    await page.goto(URL, { timeout: LONG });
    await page.waitForSelector('body[data-state="ready"]', WATCH);
    say(`NOTE the page was ready in ${uptimeMs() - start} ms`);
    await loadImage();
    await scenario('page-device-vanishes', vanishMidDownload);
    await scenario('page-each-kind-whole', eachKindWhole);
    await scenario('page-against-loop-and-tool', pageAgainstLoopAndTool);
    await scenario('page-release-beside-it-flashed', releaseFlashed);
    await scenario('page-changed-release-refused', changedReleaseRefused);
} catch (error) {
    failed++;
    say(`FAIL setting up: ${String(error.message ?? error).replace(/\s+/g, ' ')}`);
} finally {
    await browser?.close().catch(() => {});
    server.close();
    for (const name of [...devices.keys()]) await unplug(name).catch(() => {});
}
say(`VERDICT ${failed === 0 ? 'PASS' : `FAIL (${failed} failed)`}`);
process.exit(0);
