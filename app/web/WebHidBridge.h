// The page's chosen WebHID device, as C++ reaches it: the JavaScript side lives in
// WebHidBridge.cpp and finds the device in the module's `chosenDevice` property, which the
// page sets when the user has chosen one.
//
// The calls that wait for a browser promise suspend the calling C++ code until the promise
// settles (Asyncify), while the browser goes on running the page. They may only be reached
// from an export that JavaScript calls asynchronously (the download), never from one it
// calls synchronously.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "HidTransport.h"

namespace fwu::web {

// Opens the chosen device unless it is open already. kNone on success, else the browser's
// reason ("NotAllowedError: ...", "NotFoundError: no device chosen") and its code
// (CodeOfBrowserError).
SystemError OpenChosenDevice();

// Closes the chosen device if it is open; waits for the browser to finish.
void CloseChosenDevice();

// Writes the run's reports in order, each as one output report whose byte 0 (the report ID)
// goes to the browser apart from the other bytes, as WebHID wants it. The failure's reason
// is the browser's, or "timed out after 5000 ms" when a report's promise did not settle in
// time; its code is CodeOfBrowserError of the exception's name.
RunResult SendRun(ReportRun& run, std::chrono::milliseconds timeout);

// One line on the browser's console (debug level).
void TraceToConsole(std::string_view text);

}  // namespace fwu::web
