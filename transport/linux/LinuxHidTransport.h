// The Linux HID backend: the interfaces are the hidraw nodes, in the numeric order of their
// names (hidraw10 after hidraw9); IDs, identity and the output report length come from
// sysfs, reports are written to <dev>/hidrawN. No root is needed to list; opening a node
// needs the permission a udev rule (70-firmware-update.rules) grants to the logged-in user.
//
// Stateless apart from its roots: several threads may list and open at once. Connections it
// hands out must not outlive it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "HidTransport.h"
#include "HidrawIo.h"
#include "Sysfs.h"

namespace fwu {

class LinuxHidTransport final : public HidTransport {
public:
    // `sysfsRoot` and `devRoot` are "/sys" and "/dev" on a real system. Traces go to `sink`
    // (dropped when it is empty). `io` must outlive the transport.
    LinuxHidTransport(std::filesystem::path sysfsRoot, std::filesystem::path devRoot,
                      TraceSink sink = {}, HidrawIo& io = SystemHidrawIo());

    // Opens each node of a supported device once to tell whether it can be opened, and
    // closes it again; for any other node its permissions tell (access(2)), unopened.
    InterfaceList ListInterfaces() override;
    // Opens the node read-write, close-on-exec. A node that cannot be opened gives the
    // system's reason ("Permission denied", "Device or resource busy", ...) and its code
    // (CodeOfErrno).
    OpenResult Open(const std::string& path) override;
    void Trace(std::string_view text) override;

private:
    std::string NodeOf(const HidrawEntry& entry) const;
    // The entry from its uevent text (read once, so that the IDs and the serial number are
    // of one device), its report descriptor, its USB device and whether it opens.
    InterfaceInfo Describe(const HidrawEntry& entry, std::string_view uevent);
    // The open node, or an invalid one with the reason in `error`.
    UniqueFd OpenNode(const std::string& node, SystemError& error);

    HidrawSysfs sysfs;
    std::filesystem::path dev;
    TraceSink sink;
    HidrawIo& io;
};

}  // namespace fwu
