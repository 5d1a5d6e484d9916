// The page as the C++ download flow sees it (the module's `view`): the download's started
// and ended events, and the progress bar, which pulls the core's progress while it runs. Text goes in as text, never HTML.

// Drawing a frame is what costs a slow machine most while reports go: in a one-CPU guest,
// redrawing the bar 50 times a second made each report take ten times as long as the write
// itself, and even four frames a second doubled it there. So the bar is redrawn in an
// animation frame, at most four times a second, and the wait after a frame is at least
// FRAME_SHARE times how long the page's thread took to come back from it (from the frame's
// callback to the first task after it: the frame and the work queued behind it). A machine
// that keeps up sees the bar move four times a second; a saturated one draws rarely, at
// least every LONGEST_REDRAW_INTERVAL_MS, and spends its time on the reports.
const REDRAW_INTERVAL_MS = 250;
const FRAME_SHARE = 40;
const LONGEST_REDRAW_INTERVAL_MS = 4000;
// Locking the controls redraws most of the page, which in a one-CPU guest took a second of
// painting, a third of a Block64 download. So the first report waits until that frame has
// been painted (shown()), at most SHOWN_WAIT_LIMIT_MS.
const SHOWN_WAIT_LIMIT_MS = 2000;

export class DownloadView {
    // `controls`: every input and button the user could press; `readProgress`: the core's
    // progress value, read in an animation frame while a download runs.
    constructor({ controls, bar, outcome, headline, detail }, readProgress) {
        this.controls = controls;
        this.bar = bar;
        this.outcome = outcome;
        this.headline = headline;
        this.detail = detail;
        this.readProgress = readProgress;
        this.saved = [];
        this.running = false;
        this.frame = 0;
        this.timer = 0;
        this.drawnAt = 0;
        this.drawFrame = () => {
            this.frame = 0;
            this.drawnAt = performance.now();
            this.setProgress(this.readProgress());
            this.timer = setTimeout(this.afterFrame, 0);
        };
        this.afterFrame = () => {
            const took = performance.now() - this.drawnAt;
            const wait = Math.min(LONGEST_REDRAW_INTERVAL_MS, Math.max(REDRAW_INTERVAL_MS, took * FRAME_SHARE));
            this.timer = setTimeout(this.nextFrame, wait - took);
        };
        this.nextFrame = () => {
            this.timer = 0;
            this.frame = requestAnimationFrame(this.drawFrame);
        };
    }

    // Before the first report: locks the controls and starts pulling the progress, on the
    // core's 0-`progressFull` scale.
    started(reportsTotal, progressFull) {
        this.saved = this.controls.map((control) => [control, control.disabled]);
        for (const control of this.controls) control.disabled = true;
        this.outcome.hidden = true;
        document.body.dataset.state = 'downloading';
        this.bar.max = progressFull;
        this.setProgress(0);
        this.stopRedrawing();
        this.nextFrame();
        this.running = true;
    }

    // Resolves once the locked view has been painted: in the third animation frame from now.
    // The first draws it; the next can begin while it is still being painted, but cannot
    // hand its own frame over until then, so the third begins after the paint. A hidden page
    // draws no frames and is not waited for.
    shown() {
        if (document.visibilityState !== 'visible') return Promise.resolve();
        return new Promise((resolve) => {
            const timer = setTimeout(resolve, SHOWN_WAIT_LIMIT_MS);
            const done = () => {
                clearTimeout(timer);
                resolve();
            };
            requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)));
        });
    }

    setProgress(position) {
        if (this.bar.value !== position) this.bar.value = position;
    }

    stopRedrawing() {
        cancelAnimationFrame(this.frame);
        clearTimeout(this.timer);
        this.frame = 0;
        this.timer = 0;
    }

    // Once per download, last. `code`: "ok", "error", "no_file", "no_device", "cannot_open",
    // ... (DownloadCodeName). After a start the bar is filled and the controls unlocked.
    ended(code, headline, detail) {
        if (this.running) {
            this.running = false;
            this.stopRedrawing();
            this.setProgress(this.bar.max);
            for (const [control, disabled] of this.saved) control.disabled = disabled;
            this.saved = [];
        }
        this.headline.textContent = headline;
        this.detail.textContent = detail;
        this.outcome.className = code === 'ok' ? 'ok' : 'failed';
        this.outcome.dataset.code = code;
        this.outcome.hidden = false;
        document.body.dataset.state = 'ready';
    }
}
