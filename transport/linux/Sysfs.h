// What sysfs tells about the hidraw interfaces, without opening any of them: their names in
// enumeration order, their IDs (device/uevent) and report descriptors. Both files are
// readable by every user. The root is a parameter so tests can use a fake tree.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "HidTransport.h"

namespace fwu {

struct HidrawEntry {
    unsigned number = 0;  // N of hidrawN
    std::string name;     // "hidrawN": the class entry and the node's name alike
};

struct HidrawList {
    bool ok = false;
    std::string error;                 // why there is no list, when !ok
    std::vector<HidrawEntry> entries;  // sorted by number: hidraw10 after hidraw9
};

// The attributes in a uevent text's "HID_ID=bus:vendor:product" line (hex fields). The
// version is not in it and stays 0. Nothing when the line is missing or malformed.
std::optional<HidAttributes> ParseHidId(std::string_view uevent);

// What survives a replug: the HID_UNIQ line of the uevent (the serial number string), and
// from the USB device among the interface's ancestors its name (the port path, "1-2.3") and
// its manufacturer and product strings. Empty where sysfs has nothing (a uhid device has no
// USB ancestor).
struct HidrawIdentity {
    std::string serialNumber;
    std::string usbPort;
    std::string manufacturer;
    std::string product;
};

// The value of the "KEY=" line of a uevent text ("HID_UNIQ="), empty when it has none.
std::string_view UeventValue(std::string_view uevent, std::string_view key);

class HidrawSysfs {
public:
    explicit HidrawSysfs(std::filesystem::path sysfsRoot);

    // Every <root>/class/hidraw/hidrawN. No hidraw class folder at all means no interfaces
    // (an empty list); a missing or unreadable <root>/class means there is no list.
    HidrawList List() const;

    std::optional<HidAttributes> Attributes(const HidrawEntry& entry) const;
    // The entry's uevent text; nothing when it cannot be read (a listed node whose uevent
    // cannot is being removed, or sysfs failed the read). Whether the entry is still in the
    // class.
    std::optional<std::string> Uevent(const HidrawEntry& entry) const;
    bool StillListed(const HidrawEntry& entry) const;
    // Capabilities computed from the report descriptor; nothing when it cannot be read.
    std::optional<HidCaps> Caps(const HidrawEntry& entry) const;
    // The serial number is taken from `uevent`, the text the IDs were read from, so that
    // both describe the same device even when the node is reused meanwhile.
    HidrawIdentity Identity(const HidrawEntry& entry, std::string_view uevent) const;

private:
    std::filesystem::path DeviceDir(const HidrawEntry& entry) const;
    // The USB device folder among the ancestors of the interface's device folder, inside the
    // sysfs root; empty when there is none.
    std::filesystem::path UsbDeviceDir(const HidrawEntry& entry) const;

    std::filesystem::path root;
};

}  // namespace fwu
