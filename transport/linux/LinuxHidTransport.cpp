#include "LinuxHidTransport.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "DeviceKinds.h"
#include "ErrnoError.h"
#include "HidrawConnection.h"

namespace fwu {

LinuxHidTransport::LinuxHidTransport(std::filesystem::path sysfsRoot,
                                     std::filesystem::path devRoot, TraceSink traceSink,
                                     HidrawIo& calls)
    : sysfs(std::move(sysfsRoot)), dev(std::move(devRoot)), sink(std::move(traceSink)),
      io(calls) {}

std::string LinuxHidTransport::NodeOf(const HidrawEntry& entry) const {
    return (dev / entry.name).string();
}

UniqueFd LinuxHidTransport::OpenNode(const std::string& node, SystemError& error) {
    UniqueFd fd(io.Open(node.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid()) error = ErrnoError(errno);
    return fd;
}

InterfaceInfo LinuxHidTransport::Describe(const HidrawEntry& entry, std::string_view uevent) {
    InterfaceInfo info;
    info.path = NodeOf(entry);
    if (const auto attributes = ParseHidId(uevent)) {
        info.attributes = *attributes;
        info.attributesKnown = true;
    }
    if (const auto caps = sysfs.Caps(entry)) {
        info.outputReportByteLength = caps->outputReportByteLength;
        info.capsKnown = true;
    }
    HidrawIdentity identity = sysfs.Identity(entry, uevent);
    info.serialNumber = std::move(identity.serialNumber);
    info.usbPort = std::move(identity.usbPort);
    info.manufacturer = std::move(identity.manufacturer);
    info.product = std::move(identity.product);
    // Only a supported device is opened to see whether it can be: opening a keyboard, a
    // security key or a UPS reaches its driver. For the others the permissions tell.
    SystemError refused;
    if (info.attributesKnown &&
        KindOf(info.attributes.vendorId, info.attributes.productId).has_value()) {
        info.canOpen = OpenNode(info.path, refused).Valid();
    } else {
        info.canOpen = io.Access(info.path.c_str(), R_OK | W_OK) == 0;
        if (!info.canOpen) refused = ErrnoError(errno);
    }
    info.openError = std::move(refused.text);
    info.openErrorCode = refused.code;
    return info;
}

InterfaceList LinuxHidTransport::ListInterfaces() {
    InterfaceList list;
    const HidrawList entries = sysfs.List();
    if (!entries.ok) {
        list.end = ListEnd::kNoList;
        list.error = entries.error;
        return list;
    }
    for (const HidrawEntry& entry : entries.entries) {
        // Read once more: sysfs may fail a read for a moment. A node that stays unreadable
        // is missing from the list, which then says so, so that a caller that takes a
        // complete list's absent units as unplugged does not take this one for gone.
        std::optional<std::string> uevent = sysfs.Uevent(entry);
        if (!uevent) uevent = sysfs.Uevent(entry);
        if (!uevent) {
            if (!sysfs.StillListed(entry)) continue;  // unplugged meanwhile: gone indeed
            list.end = ListEnd::kCutShort;
            list.error = "cannot read the attributes of " + NodeOf(entry) + " in sysfs";
            Trace("listing: " + list.error + "; it is left out and the list is incomplete");
            continue;
        }
        InterfaceInfo info = Describe(entry, *uevent);
        // Unplugged while it was described: what was read of it may be half of a device
        // that is going away (no serial number, no port), which would pass for a new unit.
        if (!sysfs.StillListed(entry)) continue;
        list.interfaces.push_back(std::move(info));
    }
    return list;
}

OpenResult LinuxHidTransport::Open(const std::string& path) {
    OpenResult result;
    const HidrawList entries = sysfs.List();
    const auto entry = std::find_if(entries.entries.begin(), entries.entries.end(),
                                    [&](const HidrawEntry& e) { return NodeOf(e) == path; });
    // Only nodes of the hidraw class: a path from elsewhere is never opened.
    if (entry == entries.entries.end()) return OpenResult::Failed(ErrnoError(ENODEV));
    SystemError refused;
    UniqueFd fd = OpenNode(path, refused);
    if (!fd.Valid()) return OpenResult::Failed(std::move(refused));
    result.connection = std::make_unique<HidrawConnection>(
        std::move(fd), path, sysfs.Attributes(*entry), sysfs.Caps(*entry), io);
    return result;
}

void LinuxHidTransport::Trace(std::string_view text) {
    if (sink) sink(text);
}

}  // namespace fwu
