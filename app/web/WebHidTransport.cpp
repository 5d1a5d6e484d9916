/*
 * Adapts the page's single chosen WebHID device to the HidTransport interface. ListInterfaces
 * reports the chosen device under kChosenDevicePath, using the IDs and output report length the
 * page learnt from the browser, or an empty list before a choice. Open checks that path, opens the
 * device through the bridge and wraps it in a WebHidConnection, whose destructor closes it again.
 * A single report is wrapped in OneReport so that both Write and WriteRun end in the bridge's
 * SendRun.
 */
#include "WebHidTransport.h"

#include <memory>

#include "WebHidBridge.h"

namespace fwu::web {

namespace {

// A single report as a run of one.
class OneReport : public ReportRun {
public:
    explicit OneReport(std::span<const std::uint8_t> report_) : report(report_) {}
    int Count() const override { return 1; }
    std::size_t ReportLength() const override { return report.size(); }
    // Count is 1, so the index needs no check: the same span is returned whatever is asked.
    std::span<const std::uint8_t> Next(int) override { return report; }
    void Written(int) override {}

private:
    std::span<const std::uint8_t> report;
};

// The open chosen device. The destructor closes it in the browser.
class WebHidConnection : public HidConnection {
public:
    // Caches the IDs and report length from the choice, so GetAttributes and GetCaps answer
    // without asking the browser and always succeed.
    explicit WebHidConnection(const ChosenDevice& device)
        : attributes{device.vendorId, device.productId, 0},
          caps{device.outputReportByteLength} {}
    ~WebHidConnection() override { CloseChosenDevice(); }
    WebHidConnection(const WebHidConnection&) = delete;
    WebHidConnection& operator=(const WebHidConnection&) = delete;

    bool GetAttributes(HidAttributes& out) override {
        out = attributes;
        return true;
    }
    bool GetCaps(HidCaps& out) override {
        out = caps;
        return true;
    }
    WriteResult Write(std::span<const std::uint8_t> report,
                      std::chrono::milliseconds timeout) override {
        // An empty report has no byte 0 to split off as the report ID, so it is refused before
        // reaching the bridge.
        if (report.empty()) return WriteResult::Failed(SystemErrorCode::kOther, "empty report");
        OneReport run(report);
        // The run only holds a span over the caller's bytes and lives just for this call; only the
        // failure part of the run's result is returned.
        return SendRun(run, timeout).failure;
    }
    RunResult WriteRun(ReportRun& run, std::chrono::milliseconds timeout) override {
        return SendRun(run, timeout);
    }

private:
    HidAttributes attributes;
    HidCaps caps;
};

}  // namespace

InterfaceList WebHidTransport::ListInterfaces() {
    InterfaceList list;
    if (!chosen) return list;
    InterfaceInfo info;
    info.path = kChosenDevicePath;
    info.attributes = {chosen->vendorId, chosen->productId, 0};
    info.attributesKnown = true;
    info.outputReportByteLength = chosen->outputReportByteLength;
    info.capsKnown = true;
    info.product = chosen->product;
    info.canOpen = true;
    list.interfaces.push_back(std::move(info));
    return list;
}

OpenResult WebHidTransport::Open(const std::string& path) {
    // Any other path, or no choice at all (e.g. after Forget), reads as a device that has gone.
    if (!chosen || path != kChosenDevicePath) {
        return OpenResult::Failed({SystemErrorCode::kGone, "the device is not present"});
    }
    // May suspend this code until the browser answers; a refusal keeps the browser's reason and
    // code.
    SystemError refused = OpenChosenDevice();
    if (refused.code != SystemErrorCode::kNone) return OpenResult::Failed(std::move(refused));
    OpenResult result;
    result.connection = std::make_unique<WebHidConnection>(*chosen);
    return result;
}

void WebHidTransport::Trace(std::string_view text) { TraceToConsole(text); }

}  // namespace fwu::web
