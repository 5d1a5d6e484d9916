// The seam over WebHID: the browser lets a page see only the device the user chose, so this
// transport's list holds that one device (or nothing before a choice), and opening it opens
// the browser's device.
//
// Used by the page's one thread. Opening and writing suspend the calling C++ code while the
// browser works (see WebHidBridge.h), so they run only inside the download export. Listing
// does not open the device: the browser has already said the page may, and whether it can is
// found out by the download's own open.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "HidTransport.h"

namespace fwu::web {

// What the page learnt of the chosen device from the browser.
struct ChosenDevice {
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    std::uint16_t outputReportByteLength = 0;  // see OutputReportLength.h
    std::string product;                        // the browser's product name
};

// The one path this transport knows.
inline constexpr const char* kChosenDevicePath = "webhid:chosen";

class WebHidTransport : public HidTransport {
public:
    void Choose(const ChosenDevice& device) { chosen = device; }
    void Forget() { chosen.reset(); }
    const std::optional<ChosenDevice>& Chosen() const { return chosen; }

    InterfaceList ListInterfaces() override;
    OpenResult Open(const std::string& path) override;
    void Trace(std::string_view text) override;

private:
    std::optional<ChosenDevice> chosen;
};

}  // namespace fwu::web
