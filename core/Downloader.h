// CDownloader: the firmware image (raw and Intel HEX files, checksum) and the download of that
// image to the first supported device, with a progress value on a 0-10,000 scale.
//
// Threads: file operations run on the user-interface thread while no download runs;
// FindDevice, Download and CloseDevice run on one worker thread at a time. GetProgress,
// GetReportsSent and RequestStop may be called from any thread at any time.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DeviceKinds.h"
#include "FileForm.h"
#include "FileReport.h"
#include "FirmwareImage.h"
#include "HidDevice.h"
#include "TrustPolicy.h"

namespace fwu {

// Full scale of CDownloader::GetProgress, and of every view's progress bar.
inline constexpr int kProgressFull = 10'000;

// Why a download asked to stop before it wrote anything ended.
inline constexpr const char* kStoppedBeforeFirstReport =
    "stopped before the first report: the device is unchanged";
// Why a download asked to stop after its first report began ended.
inline constexpr const char* kStoppedWithPartialImage =
    "stopped by user: the device holds a partial image";

class CDownloader {
public:
    // The transport must outlive the downloader.
    explicit CDownloader(HidTransport& transport);
    virtual ~CDownloader();
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    // --- Image side --------------------------------------------------------------------
    // A failed load never changes the image, whether one is loaded or the signature check;
    // GetFileReport() says why. Each load also judges the file's minisign signature (beside
    // the file, or at `signature`) under the trust policy; the image is then made from the
    // very bytes that were checked, read once. A load in a form the file may not be read in
    // fails (FormRefusal: a good signature's format: word, or HEX text read as raw).
    bool LoadBinFile(const std::filesystem::path& path);
    bool LoadHexFile(const std::filesystem::path& path);
    bool LoadBinFile(const std::filesystem::path& path, const std::filesystem::path& signature);
    bool LoadHexFile(const std::filesystem::path& path, const std::filesystem::path& signature);
    bool SaveBinFile(const std::filesystem::path& path);
    // Takes the image, signature check and SHA-256 another downloader has loaded (one file,
    // several devices at once).
    void UseImageOf(const CDownloader& loaded);
    // Which signatures the next loads trust. The default trusts none and requires none.
    void SetTrustPolicy(TrustPolicy policy) { trustPolicy = std::move(policy); }
    const TrustPolicy& GetTrustPolicy() const { return trustPolicy; }
    // The verdict on the loaded file's signature; the download flow refuses by it.
    const SignatureCheck& GetSignatureCheck() const { return signatureCheck; }
    int GetChecksum() const;
    // The SHA-256 of the very bytes the image and its signature check came from (64
    // lower-case hex digits), which a unit's record holds: the file itself may have been
    // replaced since. It goes with the image: a failed load changes neither. Nullopt before
    // any load, and when the file was too large to hold in memory.
    const std::optional<std::string>& GetFileSha256() const { return fileSha256; }
    bool IsFileLoaded() const { return imageReport.has_value(); }
    const Image& GetImage() const { return *image; }
    // The report of the last load or save.
    const FileReport& GetFileReport() const { return fileReport; }
    // The report of the load that put the image in place (a failed load since changes
    // neither); what the download flow judges the file by. An empty report before any.
    const FileReport& GetImageReport() const;

    // --- Device side -------------------------------------------------------------------
    // Closes any open device and opens the one ChooseDevice (DeviceChoice.h) chooses for the
    // loaded file: the first usable supported device in device kind table order, a device
    // the file is signed for before one it is not. Always true; IsDeviceOpen() tells whether
    // a device was found.
    bool FindDevice();
    // Closes any open device and opens the supported device at `path` (a path from the
    // transport's list). False when it is not present, cannot be opened or is not one of the
    // supported devices; GetDeviceOpenError() says why.
    bool OpenDevice(const std::string& path);
    bool IsDeviceOpen() const;
    // Sends the image to the open device in its kind's framing. True only when every report
    // was written. The device stays open whatever the result.
    bool Download();
    void CloseDevice();
    // 0 to kProgressFull.
    int GetProgress() const { return progress.load(std::memory_order_relaxed); }

    // How the last Download ended.
    enum class DownloadStatus { kNotRun, kSent, kFailed, kStopped };
    DownloadStatus GetDownloadStatus() const { return downloadStatus; }
    // Why the last Download failed ("report 18 of 257 (data report 17): <write error>",
    // "report length 33 is too small for Addressed32 reports (35 bytes needed)", "stopped by
    // user: the device holds a partial image"). Empty after a success.
    const std::string& GetDownloadError() const { return downloadError; }
    // What the system said of the write that failed; kNone when no write failed.
    SystemErrorCode GetDownloadErrorCode() const { return downloadErrorCode; }
    // Makes the running Download, or the next one when none runs, stop before its next
    // report (it then fails). A stop asked before the first report leaves the device
    // unchanged. The Download it stopped clears it, as ClearStopRequest does.
    void RequestStop() { stopRequested.store(true); }
    bool StopRequested() const { return stopRequested.load(); }
    void ClearStopRequest() { stopRequested.store(false); }
    int GetReportsSent() const { return reportsSent.load(std::memory_order_relaxed); }
    // Reports of a whole download to the open device's kind; 0 when no device is open.
    int GetReportCount() const;
    std::optional<DeviceKind> GetDeviceKind() const;
    const CHidDevice& GetDevice() const { return device; }
    // The supported devices that the last FindDevice or OpenDevice found present but could
    // not open (or the listing said so), each with the system's reason in openError.
    const std::vector<InterfaceInfo>& GetUnopenableDevices() const { return unopenable; }
    // Whether the device the last OpenDevice asked for was present at all.
    bool WasDevicePresent() const { return device.WasPathPresent(); }
    // Why the last OpenDevice failed.
    const std::string& GetDeviceOpenError() const { return deviceOpenError; }
    // What the system said, when it refused to open it; kNone otherwise.
    SystemErrorCode GetDeviceOpenErrorCode() const { return deviceOpenErrorCode; }
    void SetWriteTimeout(std::chrono::milliseconds timeout) { device.SetWriteTimeout(timeout); }

private:
    bool SendReports(DeviceKind kind);
    bool LoadWith(FileForm form, const std::filesystem::path& path,
                  const std::filesystem::path& signature, bool explicitSignature);
    void ReplaceImage(const Image& fresh);

    CHidDevice device;
    std::optional<DeviceKind> deviceKind;  // of the open device
    std::unique_ptr<Image> image;
    std::atomic<int> progress{0};

    FileReport fileReport;
    std::optional<FileReport> imageReport;  // empty until a file is loaded
    TrustPolicy trustPolicy;
    SignatureCheck signatureCheck;
    std::optional<std::string> fileSha256;  // of the bytes the image came from
    std::string downloadError;
    SystemErrorCode downloadErrorCode = SystemErrorCode::kNone;
    std::string deviceOpenError;
    SystemErrorCode deviceOpenErrorCode = SystemErrorCode::kNone;
    std::vector<InterfaceInfo> unopenable;
    DownloadStatus downloadStatus = DownloadStatus::kNotRun;
    std::atomic<bool> stopRequested{false};
    std::atomic<int> reportsSent{0};
};

}  // namespace fwu
