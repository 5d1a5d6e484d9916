/*
 * Turns listed HID interfaces into device kinds and identities, and filters listings by them.
 * KindOfInterface looks up the vendor and product IDs only when the listing could read them.
 * SupportedOnly keeps interfaces that have a kind, and Select keeps those a DeviceSelector
 * matches. Printable escapes text for messages, and Describe uses it to rebuild the selector's
 * options.
 */
#include "DeviceIdentity.h"

#include <algorithm>
#include <cstdio>

namespace fwu {

namespace {

// "hidraw3" names "/dev/hidraw3"; a name with a separator must be the whole path.
bool PathMatches(const std::string& path, const std::string& wanted) {
    // For "/dev/hidraw3": "hidraw3" matches its last part, "/dev/hidraw3" matches the whole path,
    // and "dev/hidraw3" contains a separator and so matches neither.
    if (path == wanted) return true;
    if (wanted.find_first_of("/\\") != std::string::npos) return false;
    const std::size_t slash = path.find_last_of("/\\");
    return slash != std::string::npos && path.compare(slash + 1, std::string::npos, wanted) == 0;
}

}  // namespace

std::optional<DeviceKind> KindOfInterface(const InterfaceInfo& info) {
    if (!info.attributesKnown) return std::nullopt;
    return KindOf(info.attributes.vendorId, info.attributes.productId);
}

// The IDs are copied even when the listing could not read them; kind is then empty.
DeviceIdentity IdentityOf(const InterfaceInfo& info) {
    DeviceIdentity identity;
    identity.path = info.path;
    identity.vendorId = info.attributes.vendorId;
    identity.productId = info.attributes.productId;
    identity.kind = KindOfInterface(info);
    identity.serialNumber = info.serialNumber;
    identity.usbPort = info.usbPort;
    identity.manufacturer = info.manufacturer;
    identity.product = info.product;
    identity.reportLength = info.outputReportByteLength;
    return identity;
}

std::string VidPidText(std::uint16_t vendorId, std::uint16_t productId) {
    char text[16];
    // For example, 0x1234 and 0x5 give "1234:0005".
    std::snprintf(text, sizeof text, "%04X:%04X", unsigned{vendorId}, unsigned{productId});
    return text;
}

std::vector<InterfaceInfo> SupportedOnly(std::vector<InterfaceInfo> present) {
    std::erase_if(present, [](const InterfaceInfo& info) { return !KindOfInterface(info); });
    return present;
}

bool DeviceSelector::Matches(const InterfaceInfo& info) const {
    if (!path.empty() && !PathMatches(info.path, path)) return false;
    if (!serialNumber.empty() && info.serialNumber != serialNumber) return false;
    // Each empty field matches anything, so an empty selector matches every interface.
    return usbPort.empty() || info.usbPort == usbPort;
}

std::string DeviceSelector::Describe() const {
    std::string text;
    const auto add = [&text](const char* option, const std::string& value) {
        if (value.empty()) return;
        if (!text.empty()) text += ' ';
        // The parentheses make ' ' plus the escaped value a std::string first; without them,
        // option + ' ' would move the pointer. The result reads, for example, "--device hidraw3
        // --serial AB12".
        text += option + (' ' + Printable(value));
    };
    add("--device", path);
    add("--serial", serialNumber);
    add("--port", usbPort);
    return text;
}

std::vector<InterfaceInfo> Select(const std::vector<InterfaceInfo>& interfaces,
                                  const DeviceSelector& selector) {
    std::vector<InterfaceInfo> chosen;
    std::copy_if(interfaces.begin(), interfaces.end(), std::back_inserter(chosen),
                 [&](const InterfaceInfo& info) { return selector.Matches(info); });
    return chosen;
}

std::string Printable(const std::string& text) {
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII passes unchanged except the backslash, which is escaped like the rest so
        // an escape in the output is never literal text. A newline becomes \x0A and a backslash
        // \x5C; five chars hold the escape and its terminator.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            shown += c;
            continue;
        }
        char escaped[5];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", unsigned{byte});
        shown += escaped;
    }
    return shown;
}

}  // namespace fwu
