// The device side of CDownloader: finding the device and sending it the image.
#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "DeviceChoice.h"
#include "Downloader.h"
#include "ReportFraming.h"

namespace fwu {

namespace {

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

// One download's reports, each framed when it is due. A stop is seen only between two
// reports, so it never leaves a report half-written.
class DownloadRun : public ReportRun {
public:
    DownloadRun(DeviceKind kind_, const Image& image_, std::size_t length,
                const std::atomic<bool>& stopRequested_, std::atomic<int>& reportsSent_,
                std::atomic<int>& progress_)
        : kind(kind_), image(image_), report(length), stopRequested(stopRequested_),
          reportsSent(reportsSent_), progress(progress_),
          first(FramingOf(kind_).hasStartReport ? 1 : 0) {}

    int Count() const override { return ReportCount(kind); }
    std::size_t ReportLength() const override { return report.size(); }

    std::span<const std::uint8_t> Next(int index) override {
        if (stopRequested.load()) return {};
        BuildReport(kind, index, image, report);
        return report;
    }

    void Written(int index) override {
        reportsSent.fetch_add(1, std::memory_order_relaxed);
        if (index >= first) {
            progress.store(ProgressAfterDataReport(kind, index - first), std::memory_order_relaxed);
        }
    }

private:
    const DeviceKind kind;
    const Image& image;
    std::vector<std::uint8_t> report;
    const std::atomic<bool>& stopRequested;
    std::atomic<int>& reportsSent;
    std::atomic<int>& progress;
    const int first;
};

}  // namespace

// The rows in search order, each row's chosen devices opened in turn; a row that ends
// without one traces so, as a search by IDs does at the end of the list. Only the chosen
// devices are opened, each once: never an interface that is not ours (a keyboard, a security
// key), nor one the listing says cannot be used.
bool CDownloader::FindDevice() {
    CloseDevice();
    unopenable.clear();
    HidTransport& transport = device.Transport();
    const InterfaceList list = transport.ListInterfaces();
    if (list.end == ListEnd::kNoList) {
        transport.Trace("Can't find any device\n");
        return true;
    }
    const FirmwareClaims claims = ClaimsToHonour(signatureCheck);
    const DeviceChoice choice = ChooseDevice(list.interfaces, {}, claims);
    for (const InterfaceInfo& info : choice.unusable) {
        if (!info.canOpen) unopenable.push_back(info);
    }
    std::size_t next = 0;
    for (const DeviceKindRow& row : SearchOrder(claims)) {
        for (; next < choice.units.size() && IsOfRow(choice.units[next], row); ++next) {
            if (device.OpenInterface(choice.units[next])) {
                deviceKind = row.kind;
                return true;
            }
            const std::vector<InterfaceInfo>& skipped = device.GetUnopenable();
            unopenable.insert(unopenable.end(), skipped.begin(), skipped.end());
        }
        if (list.end == ListEnd::kComplete) transport.Trace("Request interface data error\n");
    }
    return true;
}

bool CDownloader::OpenDevice(const std::string& path) {
    CloseDevice();
    deviceOpenError.clear();
    deviceOpenErrorCode = SystemErrorCode::kNone;
    const bool opened = device.OpenPath(path);
    unopenable = device.GetUnopenable();
    if (!opened) {
        deviceOpenError = device.GetOpenError();
        deviceOpenErrorCode = device.GetOpenErrorCode();
        return false;
    }
    const HidAttributes& ids = device.GetAttributes();
    const std::optional<DeviceKind> kind = KindOf(ids.vendorId, ids.productId);
    if (!kind) {
        device.Close();
        deviceOpenError = "it is not one of the supported devices";
        return false;
    }
    deviceKind = kind;
    return true;
}

bool CDownloader::IsDeviceOpen() const { return device.IsOpen(); }

void CDownloader::CloseDevice() {
    device.Close();
    deviceKind.reset();
}

std::optional<DeviceKind> CDownloader::GetDeviceKind() const {
    if (!IsDeviceOpen()) return std::nullopt;
    return deviceKind;
}

int CDownloader::GetReportCount() const {
    const std::optional<DeviceKind> kind = GetDeviceKind();
    return kind ? ReportCount(*kind) : 0;
}

bool CDownloader::Download() {
    downloadError.clear();
    downloadErrorCode = SystemErrorCode::kNone;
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
    DownloadRun run(kind, *image, static_cast<std::size_t>(length), stopRequested, reportsSent,
                    progress);
    const RunResult result = device.WriteRun(run);
    // A start report that fails ends the download before any image byte, progress still 0.
    if (!(framing.hasStartReport && result.written == 0)) {
        progress.store(kProgressFull, std::memory_order_relaxed);
    }
    if (result.written == ReportCount(kind)) return true;
    if (result.stopped) {
        downloadStatus = DownloadStatus::kStopped;
        downloadError = result.written == 0 ? kStoppedBeforeFirstReport
                                            : kStoppedWithPartialImage;
    } else {
        downloadError = ReportName(kind, result.written) + ": " + result.failure.error;
        downloadErrorCode = result.failure.code;
    }
    return false;
}

}  // namespace fwu
