#include "WebHidBridge.h"

#include <array>

#include <emscripten.h>

#include "BrowserError.h"

// The JavaScript halves. They turn every rejection into "Name: message", the most a
// DOMException tells, and its name apart (the code is decided by the name, never by the
// browser's words), and never let one escape into the suspended C++ code.

// The watchdog of one open device: one timer, which each report only moves on (the
// deadline), set again when it fires early; when a report takes longer than allowed it ends
// the run being written (watch.fail). So the per-report path makes no timer of its own.
EM_ASYNC_JS(int, fwu_js_open_device, (char* why, int whySize, char* name, int nameSize), {
    const device = Module["chosenDevice"];
    try {
        if (!device) throw new DOMException("no device chosen", "NotFoundError");
        if (!device.opened) await device.open();
        const watch = { device: device, timeoutMs: 0, deadline: 0, timer: 0, fail: null };
        watch.check = () => {
            const left = watch.deadline - performance.now();
            watch.timer = left > 0 ? setTimeout(watch.check, left) : 0;
            if (left <= 0 && watch.fail) {
                watch.fail(new DOMException("timed out after " + watch.timeoutMs + " ms", "TimeoutError"));
            }
        };
        Module["fwuWriteWatch"] = watch;
        return 1;
    } catch (e) {
        const text = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        stringToUTF8(text, why, whySize);
        stringToUTF8(e && e.name ? String(e.name) : "", name, nameSize);
        return 0;
    }
});

EM_ASYNC_JS(void, fwu_js_close_device, (), {
    const watch = Module["fwuWriteWatch"];
    Module["fwuWriteWatch"] = null;
    if (watch) clearTimeout(watch.timer);
    const device = watch ? watch.device : Module["chosenDevice"];
    try {
        if (device && device.opened) await device.close();
    } catch (e) {
        console.debug("closing the device failed:", e);
    }
});

// The whole run here, one report after the other: each written report calls the core once
// (fwu_run_step: the report before is written; the next one framed, or 0 when the run ends
// there), so the C++ code is not suspended and resumed for every report. The run is one
// promise, settled by its end, a failed write or the watchdog; each report adds only the
// promise of its sendReport, and the two handlers are made once a run. The browser copies
// the bytes when sendReport is called, so a view of the module's memory is all it needs.
// Returns the reports written; `stopped` is set when the core ended the run.
EM_ASYNC_JS(int, fwu_js_send_run, (int count, int timeoutMs, int* stopped, char* why, int whySize,
                                   char* name, int nameSize), {
    const watch = Module["fwuWriteWatch"];
    let written = 0;
    try {
        if (!watch || !watch.device.opened) throw new DOMException("the device is not open", "InvalidStateError");
        // The page shows the download has begun before its first report (download-view.js).
        const view = Module["view"];
        if (count > 1 && view && view.shown) await view.shown();
        watch.timeoutMs = timeoutMs;
        const length = _fwu_run_report_length();
        await new Promise((resolve, reject) => {
            let ended = false;
            const end = (error) => {
                if (ended) return;
                ended = true;
                watch.fail = null;
                if (error) reject(error); else resolve();
            };
            const send = (report) => {
                if (report === 0) return end(null);
                watch.deadline = performance.now() + timeoutMs;
                if (!watch.timer) watch.timer = setTimeout(watch.check, timeoutMs);
                watch.device.sendReport(HEAPU8[report], HEAPU8.subarray(report + 1, report + length))
                    .then(sent, end);
            };
            const sent = () => {
                if (ended) return;
                written++;
                try { send(_fwu_run_step(written)); } catch (e) { end(e); }
            };
            watch.fail = end;
            try { send(_fwu_run_step(0)); } catch (e) { end(e); }
        });
        if (written < count) HEAP32[stopped >> 2] = 1;
        return written;
    } catch (e) {
        const text = e && e.name === "TimeoutError" ? e.message
            : (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        stringToUTF8(text || "the browser failed the write", why, whySize);
        stringToUTF8(e && e.name ? String(e.name) : "", name, nameSize);
        return written;
    } finally {
        if (watch) {
            clearTimeout(watch.timer);
            watch.timer = 0;
        }
    }
});

EM_JS(void, fwu_js_trace, (const char* text, int length), {
    console.debug(UTF8ToString(text, length));
});

namespace fwu::web {

namespace {

// Browsers' reasons are one short sentence; a longer one is cut, never overrun.
using ReasonBuffer = std::array<char, 512>;
using NameBuffer = std::array<char, 64>;

// The run being written, which the loop in the browser calls back; one at a time, as there
// is one download at a time.
ReportRun* activeRun = nullptr;

class ActiveRun {
public:
    explicit ActiveRun(ReportRun& run) { activeRun = &run; }
    ~ActiveRun() { activeRun = nullptr; }
    ActiveRun(const ActiveRun&) = delete;
    ActiveRun& operator=(const ActiveRun&) = delete;
};

}  // namespace

SystemError OpenChosenDevice() {
    ReasonBuffer why{};
    NameBuffer name{};
    if (fwu_js_open_device(why.data(), static_cast<int>(why.size()), name.data(),
                           static_cast<int>(name.size())) != 0) {
        return {};
    }
    return {CodeOfBrowserError(name.data()), why.data()};
}

void CloseChosenDevice() { fwu_js_close_device(); }

RunResult SendRun(ReportRun& run, std::chrono::milliseconds timeout) {
    const ActiveRun active(run);
    ReasonBuffer why{};
    NameBuffer name{};
    int stopped = 0;
    RunResult result;
    result.written = fwu_js_send_run(run.Count(), static_cast<int>(timeout.count()), &stopped,
                                     why.data(), static_cast<int>(why.size()), name.data(),
                                     static_cast<int>(name.size()));
    result.stopped = stopped != 0;
    result.failure = why[0] == '\0'
                         ? WriteResult::Ok()
                         : WriteResult::Failed(CodeOfBrowserError(name.data()), why.data());
    return result;
}

void TraceToConsole(std::string_view text) {
    fwu_js_trace(text.data(), static_cast<int>(text.size()));
}

}  // namespace fwu::web

// The loop in fwu_js_send_run calls these: the length of the run's reports, then one step
// before each report and one after the last.
extern "C" {

EMSCRIPTEN_KEEPALIVE int fwu_run_report_length() {
    return fwu::web::activeRun != nullptr ? static_cast<int>(fwu::web::activeRun->ReportLength())
                                          : 0;
}

// Report `index - 1` has been written (when index > 0); returns report `index`, or null when
// the run ends before it (all written, or stopped).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* fwu_run_step(int index) {
    fwu::ReportRun* run = fwu::web::activeRun;
    if (run == nullptr) return nullptr;
    if (index > 0) run->Written(index - 1);
    if (index >= run->Count()) return nullptr;
    const std::span<const std::uint8_t> report = run->Next(index);
    return report.empty() ? nullptr : report.data();
}

}  // extern "C"
