// Where files come from: the OpenFile input and a drop anywhere on the page. Each hands one
// File to `onFile`, which decides whether it can be loaded now.

export function watchFileInput(input, onFile) {
    input.addEventListener('change', () => {
        const file = input.files && input.files[0];
        input.value = '';  // choosing the same file again loads it again
        if (file) onFile(file);
    });
}

export function watchDrops(target, onFile) {
    target.addEventListener('dragover', (event) => {
        event.preventDefault();
        document.body.classList.add('dragging');
    });
    target.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
    target.addEventListener('drop', (event) => {
        event.preventDefault();
        document.body.classList.remove('dragging');
        const file = event.dataTransfer && event.dataTransfer.files[0];
        if (file) onFile(file);
    });
}
