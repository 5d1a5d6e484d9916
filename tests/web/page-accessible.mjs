// The page for everyone: in the system's headless Chromium, every control, field, status
// region and the progress bar has an accessible name in the browser's accessibility tree, no
// two controls share a name, Download is disabled where the browser has no WebHID, and the
// page reflows to one column down to 320 px (which 400 % zoom of a 1280 px window gives)
// without scrolling sideways. Screenshots at 320, 390 and 1280 px go to OUT_DIR.
//   node tests/web/page-accessible.mjs WEB_DIR OUT_DIR
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import puppeteer from 'puppeteer-core';

import { serveFolder } from '../../scripts/static-server.mjs';
import { installStandInHid, removeHid } from './stand-in-hid.js';

const [webDir, outDir] = process.argv.slice(2);
if (!webDir || !outDir) throw new Error('usage: page-accessible.mjs WEB_DIR OUT_DIR');
const standIn = { vendorId: 0x0f0d, productId: 0x0055, productName: 'Stand-in', items: [[8, 64]] };
// Roles that a person must be able to tell apart by name.
const NAMED_ROLES = new Set(['button', 'combobox', 'progressbar', 'status', 'alert', 'region',
    'textbox', 'spinbutton', 'checkbox', 'link', 'ListBox', 'listbox']);

let server;
let browser;
let url;

before(async () => {
    mkdirSync(outDir, { recursive: true });
    server = await serveFolder(webDir);
    url = `http://127.0.0.1:${server.address().port}/`;
    browser = await puppeteer.launch({
        executablePath: '/usr/bin/chromium',
        headless: true,
        // Chromium's sandbox cannot start as root; a user's run keeps it.
        args: [...(process.getuid?.() === 0 ? ['--no-sandbox'] : []), '--disable-gpu',
            '--disable-features=WebUIOmniboxPopup,WebUIOmniboxAimPopup'],
    });
});
after(async () => {
    await browser?.close();
    server?.close();
});

async function openPage(prepare, config, width = 1280) {
    const page = await browser.newPage();
    await page.setViewport({ width, height: 800 });
    if (prepare) await page.evaluateOnNewDocument(prepare, config);
    await page.goto(url);
    await page.waitForSelector('body[data-state="ready"]', { timeout: 15000 });
    return page;
}

// Every node of the accessibility tree, flattened.
function nodes(tree, into = []) {
    if (!tree) return into;
    into.push(tree);
    for (const child of tree.children ?? []) nodes(child, into);
    return into;
}

test('every control, field, status region and the bar has a name, each its own', async () => {
    const page = await openPage(installStandInHid, standIn);
    // What the page shows only in some states (the release row, the outcome, the warnings)
    // is shown, so that its names are judged too.
    await page.evaluate(() => {
        for (const element of document.querySelectorAll('[hidden]')) element.hidden = false;
        for (const element of document.querySelectorAll('p[role], #outcome-headline')) {
            if (!element.textContent) element.textContent = 'text';
        }
    });
    const tree = await page.accessibility.snapshot({ interestingOnly: false });
    const named = nodes(tree).filter((node) => NAMED_ROLES.has(node.role));
    const unnamed = named.filter((node) => !node.name?.trim()).map((node) => node.role);
    assert.deepEqual(unnamed, [], 'controls or regions without an accessible name');
    for (const role of ['button', 'progressbar', 'status']) {
        assert.ok(named.some((node) => node.role === role), `no ${role} in the accessibility tree`);
    }
    const buttons = named.filter((node) => node.role === 'button').map((node) => node.name);
    assert.deepEqual(buttons.filter((name, i) => buttons.indexOf(name) !== i), [],
        `buttons that share a name: ${buttons.join(', ')}`);
    const fields = await page.$$eval('output, progress', (elements) =>
        elements.map((element) => [element.id, element.getAttribute('aria-labelledby')]));
    for (const [id, labelledBy] of fields) {
        assert.ok(labelledBy, `#${id} is labelled by nothing`);
        assert.ok(await page.$(`#${labelledBy}`), `#${id} is labelled by #${labelledBy}, which is missing`);
    }
    await page.close();
});

test('Download is disabled where the browser has no WebHID', async () => {
    const page = await openPage(removeHid);
    assert.equal(await page.$eval('#download', (button) => button.disabled), true);
    assert.equal(await page.$eval('#connect', (button) => button.disabled), true);
    assert.equal(await page.$eval('#file-input', (input) => input.disabled), false);
    await page.close();
});

for (const width of [320, 390, 1280]) {
    test(`at ${width} px the page fits the screen`, async () => {
        const page = await openPage(installStandInHid, standIn, width);
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - window.innerWidth);
        assert.ok(overflow <= 0, `the page is ${overflow} px wider than the screen`);
        if (width <= 390) {
            // One column: each row's label above its field, its button below.
            const lefts = await page.$$eval('.row .label, .row .field, .row button',
                (elements) => [...new Set(elements.filter((element) => element.offsetParent)
                    .map((element) => Math.round(element.getBoundingClientRect().left)))]);
            assert.equal(lefts.length, 1, `rows are not one column: left edges at ${lefts.join(', ')}`);
        }
        await page.screenshot({ path: `${outDir}/page-${width}px.png`, fullPage: true });
        await page.close();
    });
}
