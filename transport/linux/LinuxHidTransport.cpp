#include "LinuxHidTransport.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <utility>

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

UniqueFd LinuxHidTransport::OpenNode(const std::string& node, std::string& error) {
    UniqueFd fd(io.Open(node.c_str(), O_RDWR | O_CLOEXEC));
    if (!fd.Valid()) error = std::strerror(errno);
    return fd;
}

InterfaceLookup LinuxHidTransport::OpenInterface(int memberIndex) {
    InterfaceLookup lookup;
    const HidrawList list = sysfs.List();
    if (!list.ok) {
        lookup.status = InterfaceStatus::kNoList;
        lookup.error = list.error;
        return lookup;
    }
    if (memberIndex < 0 || static_cast<std::size_t>(memberIndex) >= list.entries.size()) {
        lookup.status = InterfaceStatus::kEndOfList;
        return lookup;
    }
    const HidrawEntry& entry = list.entries[static_cast<std::size_t>(memberIndex)];
    lookup.path = NodeOf(entry);
    UniqueFd fd = OpenNode(lookup.path, lookup.error);
    if (!fd.Valid()) {
        lookup.status = InterfaceStatus::kCannotOpen;
        return lookup;
    }
    lookup.status = InterfaceStatus::kOpened;
    lookup.connection = std::make_unique<HidrawConnection>(
        std::move(fd), lookup.path, sysfs.Attributes(entry), sysfs.Caps(entry), io);
    return lookup;
}

std::vector<InterfaceInfo> LinuxHidTransport::ListInterfaces() {
    std::vector<InterfaceInfo> infos;
    for (const HidrawEntry& entry : sysfs.List().entries) {
        InterfaceInfo info;
        info.path = NodeOf(entry);
        if (const auto attributes = sysfs.Attributes(entry)) {
            info.attributes = *attributes;
            info.attributesKnown = true;
        }
        if (const auto caps = sysfs.Caps(entry)) {
            info.outputReportByteLength = caps->outputReportByteLength;
        }
        info.canOpen = OpenNode(info.path, info.openError).Valid();
        infos.push_back(std::move(info));
    }
    return infos;
}

void LinuxHidTransport::Trace(std::string_view text) {
    if (sink) sink(text);
}

}  // namespace fwu
