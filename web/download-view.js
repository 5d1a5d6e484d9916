// The page as the C++ download flow sees it (the module's `view`): locking the controls,
// the progress bar on its 0-10,000 scale and the outcome. Text goes in as text, never HTML.

export class DownloadView {
    // `controls`: every input and button the user could press; `readProgress`: the core's
    // progress value, read once per animation frame while a download runs.
    constructor({ controls, bar, outcome, headline, detail }, readProgress) {
        this.controls = controls;
        this.bar = bar;
        this.outcome = outcome;
        this.headline = headline;
        this.detail = detail;
        this.readProgress = readProgress;
        this.saved = [];
        this.frame = 0;
        this.drawFrame = () => {
            this.setProgress(this.readProgress());
            this.frame = requestAnimationFrame(this.drawFrame);
        };
    }

    disableControls() {
        this.saved = this.controls.map((control) => [control, control.disabled]);
        for (const control of this.controls) control.disabled = true;
        this.outcome.hidden = true;
        document.body.dataset.state = 'downloading';
    }

    restoreControls() {
        for (const [control, disabled] of this.saved) control.disabled = disabled;
        this.saved = [];
    }

    setProgressRange(lower, upper) {
        this.bar.max = upper - lower;
    }

    setProgress(position) {
        if (this.bar.value !== position) this.bar.value = position;
    }

    // The bar follows the core at most once per frame the browser draws.
    startProgressTimer() {
        this.stopProgressTimer();
        this.frame = requestAnimationFrame(this.drawFrame);
    }

    stopProgressTimer() {
        cancelAnimationFrame(this.frame);
        this.frame = 0;
    }

    // `code`: "ok", "error", "no_file", "no_device", "cannot_open".
    showOutcome(code, headline, detail) {
        this.headline.textContent = headline;
        this.detail.textContent = detail;
        this.outcome.className = code === 'ok' ? 'ok' : 'failed';
        this.outcome.dataset.code = code;
        this.outcome.hidden = false;
        document.body.dataset.state = 'ready';
    }
}
