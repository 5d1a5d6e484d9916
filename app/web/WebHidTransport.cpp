#include "WebHidTransport.h"

#include <memory>

#include "WebHidBridge.h"

namespace fwu::web {

namespace {

// The open chosen device. The destructor closes it in the browser.
class WebHidConnection : public HidConnection {
public:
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
        std::string why = SendReport(report, timeout);
        return why.empty() ? WriteResult::Ok() : WriteResult::Failed(std::move(why));
    }

private:
    HidAttributes attributes;
    HidCaps caps;
};

}  // namespace

InterfaceLookup WebHidTransport::OpenInterface(int memberIndex) {
    InterfaceLookup lookup;
    if (!chosen || memberIndex != 0) return lookup;  // kEndOfList
    lookup.path = kChosenDevicePath;
    lastOpenError = OpenChosenDevice();
    if (!lastOpenError.empty()) {
        lookup.status = InterfaceStatus::kCannotOpen;
        lookup.error = lastOpenError;
        return lookup;
    }
    lookup.status = InterfaceStatus::kOpened;
    lookup.connection = std::make_unique<WebHidConnection>(*chosen);
    return lookup;
}

std::vector<InterfaceInfo> WebHidTransport::ListInterfaces() {
    if (!chosen) return {};
    InterfaceInfo info;
    info.path = kChosenDevicePath;
    info.attributes = {chosen->vendorId, chosen->productId, 0};
    info.attributesKnown = true;
    info.outputReportByteLength = chosen->outputReportByteLength;
    // Whether the browser can open it is known only by trying, which needs a download.
    info.canOpen = true;
    return {info};
}

void WebHidTransport::Trace(std::string_view text) { TraceToConsole(text); }

}  // namespace fwu::web
