// Where files come from: the OpenFile input and a drop anywhere on the page. Each hands the
// firmware File and its signature File (a .minisig chosen or dropped with it, or null) to
// `onFile`, which decides whether they can be loaded now.

// The firmware file and its .minisig out of the files given together; null when there is no
// firmware file among them.
export function pairFiles(files) {
    const list = Array.from(files || []);
    const isSignature = (file) => /\.minisig$/i.test(file.name);
    const firmware = list.find((file) => !isSignature(file));
    if (!firmware) return null;
    const signatures = list.filter(isSignature);
    const signature = signatures.find((file) => file.name === `${firmware.name}.minisig`) ?? signatures[0] ?? null;
    return { firmware, signature };
}

function hand(files, onFile, onSignatureOnly) {
    const pair = pairFiles(files);
    if (pair) onFile(pair.firmware, pair.signature);
    else if (files && files.length > 0) onSignatureOnly(files[0]);
}

export function watchFileInput(input, onFile, onSignatureOnly) {
    input.addEventListener('change', () => {
        const files = Array.from(input.files || []);
        input.value = '';  // choosing the same file again loads it again
        hand(files, onFile, onSignatureOnly);
    });
}

export function watchDrops(target, onFile, onSignatureOnly) {
    target.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    target.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    target.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        hand(event.dataTransfer && event.dataTransfer.files, onFile, onSignatureOnly);
    });
}
