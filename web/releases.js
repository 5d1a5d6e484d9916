// The maker's signed releases in the page's firmware/ folder: firmware/index.json (written by
// `firmware-update index` from the signatures' trusted comments), each release's .hex and
// .minisig beside it. Fetched from the page's own origin only.

const FOLDER = 'firmware/';

const isRelease = (entry) => entry && typeof entry.file === 'string' && typeof entry.signature === 'string' &&
    typeof entry.version === 'string' && typeof entry.for === 'string' &&
    !/[/\\]/.test(entry.file) && !/[/\\]/.test(entry.signature);

// The releases, newest first as the index lists them; none without a firmware/ folder.
export async function readReleases() {
    try {
        const response = await fetch(`${FOLDER}index.json`, { cache: 'no-cache' });
        if (!response.ok) return [];
        const index = await response.json();
        return Array.isArray(index.releases) ? index.releases.filter(isRelease) : [];
    } catch (error) {
        console.warn(`${FOLDER}index.json could not be read:`, error);
        return [];
    }
}

// The newest release that may go into `device`, asked of the core; null when there is none.
export function newestFor(releases, core, device) {
    return releases.find((release) => core.releaseAllows(release.for, device.vendorId, device.productId)) ?? null;
}

async function fetchFile(name) {
    const response = await fetch(FOLDER + encodeURIComponent(name), { cache: 'no-cache' });
    if (!response.ok) throw new Error(`${FOLDER}${name}: the server answered ${response.status}`);
    return new File([await response.blob()], name);
}

// The release's firmware File and its signature File.
export async function fetchRelease(release) {
    const [firmware, signature] = await Promise.all([fetchFile(release.file), fetchFile(release.signature)]);
    return { firmware, signature };
}
