// The words every program uses for the outcome of a download: the dialog's four messages and
// the detail lines under them.
#pragma once

#include <string>
#include <string_view>

#include "DownloadFlow.h"
#include "FileReport.h"

namespace fwu {

inline constexpr std::string_view kNoFileMessage = "You must open a file!";
inline constexpr std::string_view kNoDeviceMessage = "Can't open device!";
inline constexpr std::string_view kSuccessMessage = "Download successful!";
inline constexpr std::string_view kFailureMessage = "Download error!";

// The first line: one of the four messages above.
std::string_view HeadlineOf(DownloadCode code);

// The lines under the headline: the device, why, and what to do; empty after a success and
// when no file is loaded. `retry` is how the user tries again in the program that shows
// them, the end of a sentence in its own words ("click Download again"): these words name
// no button.
std::string DetailOf(const DownloadOutcome& outcome, std::string_view retry);

// The whole message box text: the headline, and the detail after an empty line.
std::string DownloadMessage(const DownloadOutcome& outcome, std::string_view retry);

// "fw.hex ends at line 12 (":10004000...") without an end-of-file record: it may be cut
// short", for a load whose report has endRecordMissing.
std::string NoEndRecordText(const FileReport& loaded);

// "Block64 device 0F0D:0055".
std::string DeviceName(const DeviceIdentity& device);

}  // namespace fwu
