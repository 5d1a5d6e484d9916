// The C++ core (fwu-core.js and fwu-core.wasm from the wasm preset) behind plain functions.
// fwu-core.js is a classic script that defines createFwuCore; it fetches fwu-core.wasm from
// beside itself.

const UPLOAD_DIR = '/upload';

// The module's file system keeps one file at a time, under the name the user's file has,
// so that the reader's messages name it ("firmware.hex:12: ...").
function memfsName(name) {
    const cleaned = String(name).replace(/[/\\\0]/g, '_');
    return cleaned === '' || cleaned === '.' || cleaned === '..' ? 'firmware' : cleaned;
}

class Core {
    constructor(module) {
        this.module = module;
    }

    // The device kind table as requestDevice filters, in the table's order.
    kindFilters() {
        const filters = [];
        for (let row = 0; row < this.module._fwu_kind_table_size(); row++) {
            const packed = this.module._fwu_kind_table_row(row);
            filters.push({ vendorId: packed >>> 16, productId: packed & 0xffff });
        }
        return filters;
    }

    // The page's trusted keys as the fetch of trusted-keys.txt gave them: `status` the HTTP
    // status (0 when the fetch failed, `error` saying why), `text` the body. The core decides
    // what that means; returns how many keys were taken and the note to show of them.
    setFetchedKeys({ status, text = '', error = '' }) {
        const count = this.module.ccall('fwu_set_fetched_keys', 'number', ['number', 'string', 'string'],
            [status, text, error]);
        return { count, note: this.module.ccall('fwu_keys_note', 'string', [], []) };
    }

    // Whether the page offers its releases (firmware/ beside it): only with a trusted key.
    catalogueOffered() {
        return this.module._fwu_catalogue_offered() === 1;
    }

    // Loads a file's bytes with its minisign signature ({name, bytes}, or null when the user
    // gave none); a failed load leaves the image and its signature's verdict as they were. A
    // `release` of the page's catalogue always needs a good signature by a trusted key.
    loadFile(name, bytes, signature = null, release = false) {
        const file = memfsName(name);
        let signatureFile = '';
        if (signature) {
            signatureFile = memfsName(signature.name);
            if (signatureFile === file) signatureFile = `${file}.minisig`;
        }
        this.module.FS.writeFile(file, bytes);
        if (signature) this.module.FS.writeFile(signatureFile, signature.bytes);
        try {
            const result = this.module.ccall(release ? 'fwu_load_release' : 'fwu_load_file', 'number',
                ['string', 'string'], [file, signatureFile]);
            return {
                ok: result === 1,
                busy: result === -1,
                message: this.module.ccall('fwu_file_message', 'string', [], []),
                report: this.module.ccall('fwu_load_report', 'string', [], []),
            };
        } finally {
            this.module.FS.unlink(file);
            if (signature) this.module.FS.unlink(signatureFile);
        }
    }

    // The loaded file's signature: its state, whether the trust policy refuses the file, and
    // the Signature: line's text after "Signature: ".
    signature() {
        const text = (name) => this.module.ccall(name, 'string', [], []);
        const field = (name) => this.module.ccall('fwu_signature_field', 'string', ['string'], [name]);
        return {
            state: text('fwu_signature_state'),
            refused: this.module._fwu_signature_refused() === 1,
            summary: text('fwu_signature_line').replace(/^Signature: /, '').replace(/\n$/, ''),
            keyId: field('key_id'), keyComment: field('key_comment'),
            version: field('version'), devices: field('for'),
        };
    }

    fileLoaded() {
        return this.module._fwu_file_loaded() === 1;
    }

    checksumText() {
        return this.module._fwu_checksum().toString(16).toUpperCase().padStart(4, '0');
    }

    deviceText(vendorId, productId) {
        return this.module.ccall('fwu_device_text', 'string', ['number', 'number'], [vendorId, productId]);
    }

    // Whether a release signed `for:<devices>` (empty: no for: word) may go into the device.
    releaseAllows(devices, vendorId, productId) {
        return this.module.ccall('fwu_release_allows', 'number', ['string', 'number', 'number'],
            [devices, vendorId, productId]) === 1;
    }

    // `items`: [reportId, reportSize, reportCount] for every output report item.
    outputReportLength(items) {
        const flat = Int32Array.from(items.flat());
        const pointer = this.module._malloc(Math.max(flat.byteLength, 4));
        try {
            this.module.HEAP32.set(flat, pointer >> 2);
            return this.module._fwu_output_report_length(pointer, items.length);
        } finally {
            this.module._free(pointer);
        }
    }

    // The next download goes to `device` (a HIDDevice) with reports of `length` bytes.
    choose(device, length) {
        this.module.chosenDevice = device;
        this.module._fwu_choose_device(device.vendorId, device.productId, length);
    }

    // The chosen device is gone: the next download finds none until another is chosen.
    forget() {
        this.module.chosenDevice = null;
        this.module._fwu_forget_device();
    }

    // Resolves when the download has ended and the view has shown its outcome: 1 sent,
    // 0 not, -1 another download was running.
    download() {
        return this.module.ccall('fwu_download', 'number', [], [], { async: true });
    }

    progress() {
        return this.module._fwu_progress();
    }
}

// Starts the core with the page's download view (see download-view.js).
export async function startCore(view) {
    if (typeof globalThis.createFwuCore !== 'function') {
        throw new Error('fwu-core.js did not load');
    }
    const module = await globalThis.createFwuCore({ print: () => {}, printErr: console.warn });
    module.FS.mkdir(UPLOAD_DIR);
    module.FS.chdir(UPLOAD_DIR);
    module.view = view;
    return new Core(module);
}
