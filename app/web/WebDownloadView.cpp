#include "WebDownloadView.h"

#include <string>

#include <emscripten.h>

#include "DownloadMessages.h"
#include "WebDownload.h"

EM_JS(void, fwu_js_view_call, (const char* name, int lower, int upper), {
    const view = Module["view"];
    const method = view && view[UTF8ToString(name)];
    if (method) method.call(view, lower, upper);
});

EM_JS(void, fwu_js_view_outcome,
      (const char* code, int codeSize, const char* headline, int headlineSize,
       const char* detail, int detailSize), {
    const view = Module["view"];
    if (!view || !view.showOutcome) return;
    view.showOutcome(UTF8ToString(code, codeSize), UTF8ToString(headline, headlineSize),
                     UTF8ToString(detail, detailSize));
});

namespace fwu::web {

void WebDownloadView::DisableControls() { fwu_js_view_call("disableControls", 0, 0); }
void WebDownloadView::RestoreControls() { fwu_js_view_call("restoreControls", 0, 0); }
void WebDownloadView::SetProgressRange(int lower, int upper) {
    fwu_js_view_call("setProgressRange", lower, upper);
}
void WebDownloadView::SetProgress(int position) { fwu_js_view_call("setProgress", position, 0); }
void WebDownloadView::StartProgressTimer() { fwu_js_view_call("startProgressTimer", 0, 0); }
void WebDownloadView::StopProgressTimer() { fwu_js_view_call("stopProgressTimer", 0, 0); }

void WebDownloadView::ShowOutcome(const DownloadOutcome& outcome) {
    const std::string_view code = DownloadCodeName(outcome.code);
    const std::string_view headline = HeadlineOf(outcome.code);
    const std::string detail = WebDetailOf(outcome, deviceChosen);
    fwu_js_view_outcome(code.data(), static_cast<int>(code.size()), headline.data(),
                        static_cast<int>(headline.size()), detail.data(),
                        static_cast<int>(detail.size()));
}

}  // namespace fwu::web
