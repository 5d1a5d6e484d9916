// The page: a file in, its checksum out; the device is one the browser has already granted
// or one chosen with Connect; Download runs the C++ download flow, which writes every report
// through WebHID.
import { startCore } from './core.js';
import { grantedDevices, outputReportItems, requestDevice, webHidProblem } from './device.js';
import { DownloadView } from './download-view.js';
import { watchDrops, watchFileInput } from './file-input.js';
import { fetchRelease, newestFor, readReleases } from './releases.js';

const TRUSTED_KEYS = 'trusted-keys.txt';

const $ = (id) => document.getElementById(id);
const page = {
    fileInput: $('file-input'), fileName: $('file-name'), fileError: $('file-error'),
    checksum: $('checksum'), signature: $('signature'), keysNote: $('keys-note'), device: $('device'), connect: $('connect'), download: $('download'),
    choiceRow: $('device-choice-row'), choice: $('device-choice'),
    outcome: $('outcome'), outcomeDetail: $('outcome-detail'),
    loadReport: $('load-report'), loadReportBox: $('load-report-box'),
    releaseRow: $('release-row'), release: $('release'), releaseDownload: $('release-download'),
};
const UNPLUGGED_ADVICE = 'The device was unplugged. Plug it in again (the page chooses it ' +
    'when it is the only supported device) or press Connect, then click Download.';
let core = null;
let filters = [];
let chosen = null;       // the HIDDevice the next download goes to
let chosenLabel = '';
let offered = [];        // the granted devices in the choice, when there are several
let loadedName = '';     // the file whose image is loaded
let newestLoad = 0;      // files are read in turn; only the newest choice is loaded
let downloading = false;
let offerAfterDownload = false;
let releases = [];       // firmware/ beside the page, newest first
let offeredRelease = null;

function showText(element, text) {
    element.textContent = text;
    element.hidden = text === '';
}

function refuseLoad(file) {
    const running = loadedName ? `a download of ${loadedName} is running` : 'a download is running';
    showText(page.fileError, `${file.name} was not loaded: ${running}. ` +
        'Choose or drop it again when the download has ended.');
    return false;
}

function showSignature() {
    const signature = core.signature();
    page.signature.textContent = core.fileLoaded() ? signature.summary : '';
    page.signature.dataset.state = signature.state;
    page.signature.dataset.refused = String(signature.refused);
}

async function loadFile(file, signatureFile = null, release = false) {
    if (downloading) return refuseLoad(file);
    const ticket = ++newestLoad;
    const bytes = new Uint8Array(await file.arrayBuffer());
    const signature = signatureFile
        ? { name: signatureFile.name, bytes: new Uint8Array(await signatureFile.arrayBuffer()) }
        : null;
    if (ticket !== newestLoad) return false;  // another file was chosen while this one was read
    if (downloading) return refuseLoad(file);
    const result = core.loadFile(file.name, bytes, signature, release);
    if (result.busy) return refuseLoad(file);
    page.fileName.textContent = file.name;
    page.checksum.textContent = core.checksumText();
    showSignature();
    if (result.ok) loadedName = file.name;
    const kept = loadedName ? ` The image of ${loadedName} is still loaded.` : '';
    showText(page.fileError, result.ok ? '' : `${result.message}${kept}`);
    page.loadReport.textContent = result.report;
    page.loadReportBox.hidden = !result.ok;
    return result.ok;
}

function signatureOnly(file) {
    showText(page.fileError, `${file.name} is a signature: choose or drop it together with ` +
        'the firmware file it signs.');
}

// trusted-keys.txt beside the page: the makers whose files this page flashes. What its fetch
// gave goes to the core, which decides: only a 404 leaves signatures optional.
async function loadTrustedKeys() {
    let fetched;
    try {
        const response = await fetch(TRUSTED_KEYS, { cache: 'no-cache' });
        fetched = { status: response.status, text: response.ok ? await response.text() : '' };
    } catch (error) {
        console.warn(`${TRUSTED_KEYS} could not be read:`, error);
        fetched = { status: 0, error: error.message };
    }
    showText(page.keysNote, core.setFetchedKeys(fetched).note);
}

function deviceLabel(device, length) {
    const name = device.productName ? ` \u2013 ${device.productName}` : '';
    return `${core.deviceText(device.vendorId, device.productId)}${name} ` +
        `(output reports of ${length} bytes)`;
}

function reportLength(device) {
    return core.outputReportLength(outputReportItems(device));
}

function choose(device) {
    if (chosen && chosen !== device && chosen.opened) chosen.close().catch(() => {});
    chosen = device;
    const length = reportLength(device);
    core.choose(device, length);
    chosenLabel = deviceLabel(device, length);
    page.device.textContent = chosenLabel;
    page.choice.value = String(offered.indexOf(device));
    offerRelease();
}

// The newest release beside the page signed for the chosen device, if any (none without a
// trusted key: see catalogueOffered).
function offerRelease() {
    offeredRelease = chosen ? newestFor(releases, core, chosen) : null;
    page.releaseRow.hidden = offeredRelease === null;
    if (offeredRelease) {
        const version = offeredRelease.version ? `version ${offeredRelease.version}` : 'a release';
        page.release.textContent = `${version} for this device (${offeredRelease.file})`;
        page.releaseDownload.textContent = offeredRelease.version
            ? `Flash version ${offeredRelease.version}` : 'Flash this release';
    }
}

// Fetches the offered release with its signature, loads both as a chosen pair would be, and
// downloads it: the core checks the signature before any report.
async function downloadRelease() {
    const release = offeredRelease;
    if (!release || downloading) return;
    let files;
    try {
        files = await fetchRelease(release);
    } catch (error) {
        showText(page.fileError, `The release could not be fetched: ${error.message}`);
        return;
    }
    if (await loadFile(files.firmware, files.signature, true)) await download();
}

// Several granted devices: the user picks one; nothing is chosen for them.
function showChoice(devices) {
    offered = devices.length > 1 ? devices : [];
    page.choice.replaceChildren(new Option(`Choose one of ${devices.length} devices`, '-1'),
        ...offered.map((device, index) => new Option(deviceLabel(device, reportLength(device)), String(index))));
    page.choice.value = String(offered.indexOf(chosen));
    page.choiceRow.hidden = offered.length === 0;
}

// The devices the browser has granted this page, at start and whenever one is plugged in:
// one is chosen as Connect would choose it; several are offered.
async function offerGranted(gone = null) {
    if (downloading) {
        offerAfterDownload = true;
        return;
    }
    let devices;
    try {
        devices = (await grantedDevices(filters)).filter((device) => device !== gone);
    } catch (error) {
        console.warn('listing the granted devices failed:', error);
        return;
    }
    showChoice(devices);
    if (!chosen && devices.length === 1) choose(devices[0]);
}

async function connect() {
    let device;
    try {
        device = await requestDevice(filters);
    } catch (error) {
        page.device.textContent = `The browser refused to show its device chooser: ${error.message}`;
        return;
    }
    if (device) choose(device);  // null: the user closed the chooser
}

// A failed download's last paragraph says what to do; once the device is gone that is to
// plug it in again, not to click Download again.
function adviseReconnect() {
    const code = page.outcome.dataset.code;
    if (page.outcome.hidden || (code !== 'error' && code !== 'interrupted')) return;
    const paragraphs = page.outcomeDetail.textContent.split('\n\n');
    if (paragraphs.length > 1) paragraphs.pop();
    page.outcomeDetail.textContent = [...paragraphs, UNPLUGGED_ADVICE].join('\n\n');
}

function unplugged(device) {
    if (device === chosen) {
        chosen = null;
        core.forget();
        page.device.textContent = `${chosenLabel} \u2013 unplugged`;
        offerRelease();
        if (!downloading) adviseReconnect();
    }
    offerGranted(device);
}

async function download() {
    if (downloading) return;
    downloading = true;
    const device = chosen;
    try {
        await core.download();
    } finally {
        downloading = false;
    }
    if (device && !chosen) adviseReconnect();  // unplugged during the download
    if (offerAfterDownload) {
        offerAfterDownload = false;
        offerGranted();
    }
}

function watchDevices() {
    navigator.hid.addEventListener('disconnect', (event) => unplugged(event.device));
    navigator.hid.addEventListener('connect', () => offerGranted());
    page.choice.addEventListener('change', () => {
        const device = offered[Number(page.choice.value)];
        if (device) choose(device);
    });
}

async function start() {
    const problem = webHidProblem();
    showText($('no-webhid'), problem ?? '');
    const view = new DownloadView({
        controls: [page.fileInput, page.connect, page.choice, page.download, page.releaseDownload],
        bar: $('progress'), outcome: page.outcome,
        headline: $('outcome-headline'), detail: page.outcomeDetail,
    }, () => core.progress());
    try {
        core = await startCore(view);
    } catch (error) {
        showText($('core-error'), `The page's program could not start: ${error.message}`);
        document.body.dataset.state = 'failed';
        return;
    }
    filters = core.kindFilters();
    await loadTrustedKeys();
    releases = core.catalogueOffered() ? await readReleases() : [];
    page.fileInput.disabled = false;
    // Without WebHID there is nothing to download to.
    page.download.disabled = problem !== null;
    page.connect.disabled = problem !== null;
    page.choice.disabled = problem !== null;
    watchFileInput(page.fileInput, loadFile, signatureOnly);
    watchDrops(document, loadFile, signatureOnly);
    page.connect.addEventListener('click', connect);
    page.download.addEventListener('click', download);
    page.releaseDownload.addEventListener('click', downloadRelease);
    if (!problem) {
        watchDevices();
        await offerGranted();
    }
    document.body.dataset.state = 'ready';
}

start();
