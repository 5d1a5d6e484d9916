// reports: a dry run. The real engine downloads the file to a pretend device whose every
// write prints the report, so the lines are exactly what a device of that kind would get.
#include <cstdio>
#include <memory>

#include <fmt/core.h>

#include "Commands.h"
#include "Downloader.h"
#include "ExitCode.h"
#include "Messages.h"
#include "ReportFraming.h"

namespace fwu::cli {

namespace {

// Prints each report as one line of upper-case hex digits.
class PrintingConnection : public HidConnection {
public:
    PrintingConnection(const DeviceKindRow& choice, std::uint16_t length)
        : attributes{choice.vendorId, choice.productId, 0}, caps{length} {}

    bool GetAttributes(HidAttributes& out) override {
        out = attributes;
        return true;
    }
    bool GetCaps(HidCaps& out) override {
        out = caps;
        return true;
    }
    WriteResult Write(std::span<const std::uint8_t> report, std::chrono::milliseconds) override {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        line.clear();
        for (std::uint8_t byte : report) {
            line += kDigits[byte >> 4];
            line += kDigits[byte & 0x0F];
        }
        line += '\n';
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size()) {
            return WriteResult::Failed(SystemErrorCode::kOther, "cannot write to standard output");
        }
        return WriteResult::Ok();
    }

private:
    HidAttributes attributes;
    HidCaps caps;
    std::string line;
};

// One interface of the chosen kind and report length.
class PrintingTransport : public HidTransport {
public:
    PrintingTransport(const DeviceKindRow& choice_, std::uint16_t length_)
        : choice(choice_), length(length_) {}

    InterfaceList ListInterfaces() override {
        InterfaceList list;
        InterfaceInfo info;
        info.path = kPath;
        info.attributes = {choice.vendorId, choice.productId, 0};
        info.attributesKnown = true;
        info.outputReportByteLength = length;
        info.capsKnown = true;
        info.canOpen = true;
        list.interfaces.push_back(info);
        return list;
    }
    OpenResult Open(const std::string&) override {
        return {std::make_unique<PrintingConnection>(choice, length), {}};
    }
    void Trace(std::string_view) override {}

private:
    static constexpr const char* kPath = "dry run";
    DeviceKindRow choice;
    std::uint16_t length;
};

}  // namespace

int RunReports(const ReportsOptions& options) {
    // The command line has already checked the kind and the range of the length.
    const DeviceKindRow choice = *ParseKindArgument(options.kind);
    const int needed = FramingOf(choice.kind).minReportLength;
    if (options.reportLength < needed) {
        PrintError(
            "--report-length {} is too small for {} reports: they need at least {} bytes "
            "(report ID included)",
            options.reportLength, KindName(choice.kind), needed);
        return kExitUsage;
    }
    PrintingTransport transport(choice, static_cast<std::uint16_t>(options.reportLength));
    CDownloader downloader(transport);
    if (LoadIntoDownloader(options.file, downloader) != kExitOk) return kExitFileError;
    downloader.FindDevice();
    const bool ok = downloader.IsDeviceOpen() && downloader.Download();
    std::fflush(stdout);
    if (!ok) {
        PrintError("dry run failed: {}", downloader.GetDownloadError());
        return kExitDownloadFailed;
    }
    return kExitOk;
}

}  // namespace fwu::cli
