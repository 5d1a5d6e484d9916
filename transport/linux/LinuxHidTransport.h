// The Linux HID backend: the interfaces are the hidraw nodes, in the numeric order of their
// names (hidraw10 after hidraw9); IDs and the output report length come from sysfs, reports
// are written to <dev>/hidrawN. No root is needed to enumerate; opening a node needs the
// permission a udev rule (70-firmware-update.rules) grants to the logged-in user.
//
// Used by one thread at a time. Connections it hands out must not outlive it.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "HidTransport.h"
#include "HidrawIo.h"
#include "Sysfs.h"

namespace fwu {

class LinuxHidTransport final : public HidTransport {
public:
    using TraceSink = std::function<void(std::string_view)>;

    // `sysfsRoot` and `devRoot` are "/sys" and "/dev" on a real system. Traces go to `sink`
    // (dropped when it is empty). `io` must outlive the transport.
    LinuxHidTransport(std::filesystem::path sysfsRoot, std::filesystem::path devRoot,
                      TraceSink sink = {}, HidrawIo& io = SystemHidrawIo());

    // Lists the nodes afresh and opens the one at `memberIndex` read-write, close-on-exec.
    // A node that exists in sysfs but cannot be opened gives kCannotOpen with the system's
    // reason ("Permission denied", "Device or resource busy", ...).
    InterfaceLookup OpenInterface(int memberIndex) override;
    // Opens each node once to tell whether it can be opened, and closes it again.
    std::vector<InterfaceInfo> ListInterfaces() override;
    void Trace(std::string_view text) override;

private:
    std::string NodeOf(const HidrawEntry& entry) const;
    // The open node, or an invalid one with the reason in `error`.
    UniqueFd OpenNode(const std::string& node, std::string& error);

    HidrawSysfs sysfs;
    std::filesystem::path dev;
    TraceSink sink;
    HidrawIo& io;
};

}  // namespace fwu
