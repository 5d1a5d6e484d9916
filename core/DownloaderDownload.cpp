// The device side of CDownloader: finding the device and sending it the image.
#include <string>
#include <vector>

#include "Downloader.h"
#include "ReportFraming.h"

namespace fwu {

namespace {

constexpr int kProgressDone = 10'000;

std::string TooShortReason(int length, DeviceKind kind) {
    return "report length " + std::to_string(length) + " is too small for " +
           std::string(KindName(kind)) + " reports (" +
           std::to_string(FramingOf(kind).minReportLength) + " bytes needed)";
}

// Reports are counted from 1 for people, over the whole sequence and over the data reports:
// "report 18 of 257 (data report 17)", "report 1 of 257 (start report)".
std::string ReportName(DeviceKind kind, int index) {
    const bool hasStart = FramingOf(kind).hasStartReport;
    std::string name = "report " + std::to_string(index + 1) + " of " +
                       std::to_string(ReportCount(kind)) + " (";
    if (hasStart && index == 0) return name + "start report)";
    return name + "data report " + std::to_string(hasStart ? index : index + 1) + ")";
}

}  // namespace

bool CDownloader::FindDevice() {
    CloseDevice();
    unopenable.clear();
    for (const DeviceKindRow& row : kDeviceKindTable) {
        const bool found = device.Open(row.vendorId, row.productId, 0);
        const std::vector<InterfaceInfo>& skipped = device.GetUnopenable();
        unopenable.insert(unopenable.end(), skipped.begin(), skipped.end());
        if (!found) continue;
        SetKind(row.kind);
        return true;
    }
    return true;
}

bool CDownloader::OpenDevice(const std::string& path) {
    CloseDevice();
    deviceOpenError.clear();
    const bool opened = device.OpenPath(path);
    unopenable = device.GetUnopenable();
    if (!opened) {
        deviceOpenError = device.GetOpenError();
        return false;
    }
    const HidAttributes& ids = device.GetAttributes();
    const std::optional<DeviceKind> kind = KindOf(ids.vendorId, ids.productId);
    if (!kind) {
        device.Close();
        deviceOpenError = "it is not one of the supported devices";
        return false;
    }
    SetKind(*kind);
    return true;
}

void CDownloader::SetKind(DeviceKind kind) {
    isBlock64 = kind == DeviceKind::kBlock64;
    isChunk8 = kind == DeviceKind::kChunk8;
    isAddressed32 = kind == DeviceKind::kAddressed32;
    isAddressed32B = kind == DeviceKind::kAddressed32B;
}

bool CDownloader::IsDeviceOpen() const { return device.IsOpen(); }

void CDownloader::CloseDevice() {
    device.Close();
    isBlock64 = isChunk8 = isAddressed32 = isAddressed32B = 0;
}

std::optional<DeviceKind> CDownloader::GetDeviceKind() const {
    if (!IsDeviceOpen()) return std::nullopt;
    if (isBlock64 != 0) return DeviceKind::kBlock64;
    if (isChunk8 != 0) return DeviceKind::kChunk8;
    if (isAddressed32 != 0) return DeviceKind::kAddressed32;
    if (isAddressed32B != 0) return DeviceKind::kAddressed32B;
    return std::nullopt;
}

int CDownloader::GetReportCount() const {
    const std::optional<DeviceKind> kind = GetDeviceKind();
    return kind ? ReportCount(*kind) : 0;
}

bool CDownloader::Download() {
    downloadError.clear();
    reportsSent.store(0, std::memory_order_relaxed);
    downloadStatus = DownloadStatus::kFailed;
    const std::optional<DeviceKind> kind = GetDeviceKind();
    if (!kind) {
        downloadError = "no supported device is open";
        return false;
    }
    const bool sent = SendReports(*kind);
    // A stop asked while it ran is used up: it must not stop the next download.
    stopRequested.store(false);
    if (sent) downloadStatus = DownloadStatus::kSent;
    return sent;
}

bool CDownloader::SendReports(DeviceKind kind) {
    const Framing& framing = FramingOf(kind);
    const int length = device.GetOutputReportByteLength();
    progress.store(0, std::memory_order_relaxed);
    if (length < framing.minReportLength) {
        downloadError = TooShortReason(length, kind);
        return false;
    }
    std::vector<std::uint8_t> report(static_cast<std::size_t>(length));
    const int first = framing.hasStartReport ? 1 : 0;
    // A start report that fails ends the download before any image byte, progress still 0.
    if (first == 1 && !SendReport(kind, 0, report)) return false;
    for (int index = first; index < ReportCount(kind); ++index) {
        if (!SendReport(kind, index, report)) {
            progress.store(kProgressDone, std::memory_order_relaxed);
            return false;
        }
        progress.store(ProgressAfterDataReport(kind, index - first), std::memory_order_relaxed);
    }
    progress.store(kProgressDone, std::memory_order_relaxed);
    return true;
}

bool CDownloader::SendReport(DeviceKind kind, int index, std::vector<std::uint8_t>& report) {
    // Checked only between reports, so a stop never leaves a report half-written.
    if (stopRequested.load()) {
        downloadStatus = DownloadStatus::kStopped;
        downloadError = reportsSent.load() == 0 ? kStoppedBeforeFirstReport
                                                : "stopped by user: the device holds a partial image";
        return false;
    }
    BuildReport(kind, index, *image, report);
    if (!device.Write(report.data(), report.size())) {
        downloadError = ReportName(kind, index) + ": " + device.GetWriteError();
        return false;
    }
    reportsSent.fetch_add(1, std::memory_order_relaxed);
    return true;
}

}  // namespace fwu
