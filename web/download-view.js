// The page as the C++ download flow sees it (the module's `view`): locking the controls,
// the progress bar on its 0-10,000 scale and the outcome. Text goes in as text, never HTML.

// Drawing a frame is what costs a slow machine most while reports go: in a one-CPU guest,
// redrawing the bar 50 times a second made each report take ten times as long as the write
// itself. So the bar is redrawn in an animation frame, at most four times a second.
const REDRAW_INTERVAL_MS = 250;

export class DownloadView {
    // `controls`: every input and button the user could press; `readProgress`: the core's
    // progress value, read in an animation frame at most every REDRAW_INTERVAL_MS while a
    // download runs.
    constructor({ controls, bar, outcome, headline, detail }, readProgress) {
        this.controls = controls;
        this.bar = bar;
        this.outcome = outcome;
        this.headline = headline;
        this.detail = detail;
        this.readProgress = readProgress;
        this.saved = [];
        this.frame = 0;
        this.timer = 0;
        this.drawFrame = () => {
            this.frame = 0;
            this.setProgress(this.readProgress());
            this.timer = setTimeout(this.nextFrame, REDRAW_INTERVAL_MS);
        };
        this.nextFrame = () => {
            this.timer = 0;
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

    startProgressTimer() {
        this.stopProgressTimer();
        this.nextFrame();
    }

    stopProgressTimer() {
        cancelAnimationFrame(this.frame);
        clearTimeout(this.timer);
        this.frame = 0;
        this.timer = 0;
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
