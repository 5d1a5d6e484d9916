// The page: a file in, its checksum out; Connect chooses the device in the browser; Download
// runs the C++ download flow, which writes every report through WebHID.
import { startCore } from './core.js';
import { outputReportItems, requestDevice, webHidProblem } from './device.js';
import { DownloadView } from './download-view.js';
import { watchDrops, watchFileInput } from './file-input.js';

const $ = (id) => document.getElementById(id);
const page = {
    fileInput: $('file-input'), fileName: $('file-name'), fileError: $('file-error'),
    checksum: $('checksum'), device: $('device'), connect: $('connect'), download: $('download'),
    loadReport: $('load-report'), loadReportBox: $('load-report-box'),
};
let core = null;
let chosen = null;       // the HIDDevice the user chose
let loadedName = '';     // the file whose image is loaded
let downloading = false;

function showText(element, text) {
    element.textContent = text;
    element.hidden = text === '';
}

async function loadFile(file) {
    if (downloading) return;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const result = core.loadFile(file.name, bytes);
    page.fileName.textContent = file.name;
    page.checksum.textContent = core.checksumText();
    if (result.ok) loadedName = file.name;
    const kept = loadedName ? ` The image of ${loadedName} is still loaded.` : '';
    showText(page.fileError, result.ok ? '' : `${result.message}${kept}`);
    page.loadReport.textContent = result.report;
    page.loadReportBox.hidden = !result.ok;
}

function deviceLabel(device, length) {
    const name = device.productName ? ` \u2013 ${device.productName}` : '';
    return `${core.deviceText(device.vendorId, device.productId)}${name} ` +
        `(output reports of ${length} bytes)`;
}

async function connect() {
    let device;
    try {
        device = await requestDevice(core.kindFilters());
    } catch (error) {
        page.device.textContent = `The browser refused to show its device chooser: ${error.message}`;
        return;
    }
    if (!device) return;  // the user closed the chooser
    if (chosen && chosen !== device && chosen.opened) await chosen.close().catch(() => {});
    chosen = device;
    const length = core.outputReportLength(outputReportItems(device));
    core.choose(device, length);
    page.device.textContent = deviceLabel(device, length);
}

async function download() {
    if (downloading) return;
    downloading = true;
    try {
        await core.download();
    } finally {
        downloading = false;
    }
}

function watchUnplug() {
    navigator.hid.addEventListener('disconnect', (event) => {
        if (event.device === chosen) page.device.textContent += ' \u2013 unplugged';
    });
}

async function start() {
    const problem = webHidProblem();
    showText($('no-webhid'), problem ?? '');
    const view = new DownloadView({
        controls: [page.fileInput, page.connect, page.download],
        bar: $('progress'), outcome: $('outcome'),
        headline: $('outcome-headline'), detail: $('outcome-detail'),
    }, () => core.progress());
    try {
        core = await startCore(view);
    } catch (error) {
        showText($('core-error'), `The page's program could not start: ${error.message}`);
        document.body.dataset.state = 'failed';
        return;
    }
    page.fileInput.disabled = false;
    page.download.disabled = false;
    page.connect.disabled = problem !== null;
    if (!problem) watchUnplug();
    watchFileInput(page.fileInput, loadFile);
    watchDrops(document, () => !downloading, loadFile);
    page.connect.addEventListener('click', connect);
    page.download.addEventListener('click', download);
    document.body.dataset.state = 'ready';
}

start();
