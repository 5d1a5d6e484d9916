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

InterfaceList WebHidTransport::ListInterfaces() {
    InterfaceList list;
    if (!chosen) return list;
    InterfaceInfo info;
    info.path = kChosenDevicePath;
    info.attributes = {chosen->vendorId, chosen->productId, 0};
    info.attributesKnown = true;
    info.outputReportByteLength = chosen->outputReportByteLength;
    info.product = chosen->product;
    info.canOpen = true;
    list.interfaces.push_back(std::move(info));
    return list;
}

OpenResult WebHidTransport::Open(const std::string& path) {
    OpenResult result;
    if (!chosen || path != kChosenDevicePath) {
        result.error = "the device is not present";
        return result;
    }
    result.error = OpenChosenDevice();
    if (result.error.empty()) result.connection = std::make_unique<WebHidConnection>(*chosen);
    return result;
}

void WebHidTransport::Trace(std::string_view text) { TraceToConsole(text); }

}  // namespace fwu::web
