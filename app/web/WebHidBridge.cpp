#include "WebHidBridge.h"

#include <array>

#include <emscripten.h>

// The JavaScript halves. They turn every rejection into "Name: message", the most a
// DOMException tells, and never let one escape into the suspended C++ code.

// Every write of one open device races one shared "expired" promise, which a timer rejects
// when a report takes longer than allowed; the timer's function is made once per open, so
// the per-report path makes no closures of its own.
EM_ASYNC_JS(int, fwu_js_open_device, (char* why, int whySize), {
    const device = Module["chosenDevice"];
    try {
        if (!device) throw new Error("no device chosen");
        if (!device.opened) await device.open();
        const watch = { device: device, timeoutMs: 0, timer: 0, reject: null, expired: null };
        watch.expired = new Promise((resolve, reject) => { watch.reject = reject; });
        watch.expired.catch(() => {});
        watch.expire = () => {
            watch.reject(new Error("timed out after " + watch.timeoutMs + " ms"));
        };
        Module["fwuWriteWatch"] = watch;
        return 1;
    } catch (e) {
        const text = (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        stringToUTF8(text, why, whySize);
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

// The browser copies the bytes when sendReport is called, so a view of the module's memory
// is all it needs.
EM_ASYNC_JS(int, fwu_js_send_report,
            (const unsigned char* report, int length, int timeoutMs, char* why, int whySize), {
    const watch = Module["fwuWriteWatch"];
    try {
        if (!watch || !watch.device.opened) throw new Error("the device is not open");
        watch.timeoutMs = timeoutMs;
        watch.timer = setTimeout(watch.expire, timeoutMs);
        await Promise.race([watch.device.sendReport(HEAPU8[report],
                                                    HEAPU8.subarray(report + 1, report + length)),
                            watch.expired]);
        return 1;
    } catch (e) {
        const text = e && e.message && e.message.startsWith("timed out") ? e.message
            : (e && e.name ? e.name + ": " : "") + (e && e.message ? e.message : String(e));
        stringToUTF8(text, why, whySize);
        return 0;
    } finally {
        if (watch) clearTimeout(watch.timer);
    }
});

EM_JS(void, fwu_js_trace, (const char* text, int length), {
    console.debug(UTF8ToString(text, length));
});

namespace fwu::web {

namespace {

// Browsers' reasons are one short sentence; a longer one is cut, never overrun.
using ReasonBuffer = std::array<char, 512>;

}  // namespace

std::string OpenChosenDevice() {
    ReasonBuffer why{};
    if (fwu_js_open_device(why.data(), static_cast<int>(why.size())) != 0) return {};
    return why.data();
}

void CloseChosenDevice() { fwu_js_close_device(); }

std::string SendReport(std::span<const std::uint8_t> report, std::chrono::milliseconds timeout) {
    if (report.empty()) return "empty report";
    ReasonBuffer why{};
    const int sent = fwu_js_send_report(report.data(), static_cast<int>(report.size()),
                                        static_cast<int>(timeout.count()), why.data(),
                                        static_cast<int>(why.size()));
    if (sent != 0) return {};
    return why[0] != '\0' ? std::string(why.data()) : std::string("the browser failed the write");
}

void TraceToConsole(std::string_view text) {
    fwu_js_trace(text.data(), static_cast<int>(text.size()));
}

}  // namespace fwu::web
