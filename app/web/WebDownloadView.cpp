/*
 * Forwards the download flow's start and end events to the page. Each C++ method calls an EM_JS
 * function, which looks up the module's view object and calls the matching method only when both
 * exist.
 */
#include "WebDownloadView.h"

#include <string>

#include <emscripten.h>

#include "DownloadMessages.h"
#include "WebDownload.h"

EM_JS(void, fwu_js_view_started, (int reportsTotal, int progressFull), {
    const view = Module["view"];
    if (view && view.started) view.started(reportsTotal, progressFull);
});

// Each string is passed with its byte length, so UTF8ToString reads exactly that many bytes and
// the string_views need no terminator.
EM_JS(void, fwu_js_view_ended,
      (const char* code, int codeSize, const char* headline, int headlineSize,
       const char* detail, int detailSize), {
    const view = Module["view"];
    if (!view || !view.ended) return;
    view.ended(UTF8ToString(code, codeSize), UTF8ToString(headline, headlineSize),
               UTF8ToString(detail, detailSize));
});

namespace fwu::web {

void WebDownloadView::Started(const DeviceIdentity&, int reportsTotal) {
    fwu_js_view_started(reportsTotal, kProgressFull);
}

void WebDownloadView::Ended(const DownloadOutcome& outcome) {
    const std::string_view code = DownloadCodeName(outcome.code);
    const std::string_view headline = HeadlineOf(outcome.code);
    // The detail depends on deviceChosen, which was fixed when the view was built, before the flow
    // ran.
    const std::string detail = WebDetailOf(outcome, deviceChosen);
    fwu_js_view_ended(code.data(), static_cast<int>(code.size()), headline.data(),
                        static_cast<int>(headline.size()), detail.data(),
                        static_cast<int>(detail.size()));
}

}  // namespace fwu::web
