#include "Messages.h"

#include <cerrno>

#include "Platform.h"

namespace fwu::cli {

namespace {

// A console that is gone (a closed pipe, a closed terminal) must not end the program: what
// it cannot show is dropped, the work and the log go on.
// False when the stream failed; errno says why.
bool Write(std::FILE* stream, std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size() &&
                         std::fflush(stream) == 0;
    std::clearerr(stream);
    return written;
}

}  // namespace

// A closed pipe on stdout (`... | head`) stops a download as Ctrl-C does, whichever thread
// wrote: SIGPIPE reaches only the writing thread, and the download's threads block it.
void PrintOut(std::string_view text) {
    if (!Write(stdout, text) && errno == EPIPE) RequestInterrupt();
}

void PrintError(std::string_view text) {
    std::fflush(stdout);  // keeps the order of lines when both streams go to one terminal
    Write(stderr, fmt::format("{}: {}\n", kProgramName, text));
}

void PrintAdvice(std::string_view text) {
    std::fflush(stdout);
    Write(stderr, text);
}

std::string VidPid(std::uint16_t vendorId, std::uint16_t productId) {
    return fmt::format("{:04x}:{:04x}", vendorId, productId);
}

std::string VidPid(const InterfaceInfo& info) {
    if (!info.attributesKnown) return "????:????";
    return VidPid(info.attributes.vendorId, info.attributes.productId);
}

std::string ChecksumText(int checksum) { return fmt::format("{:04X}", checksum & 0xFFFF); }

std::string SerialAndPort(const DeviceIdentity& device) {
    std::string text;
    if (!device.serialNumber.empty()) text += ", serial " + Printable(device.serialNumber);
    if (!device.usbPort.empty()) text += ", port " + Printable(device.usbPort);
    return text;
}

std::string InterruptedText(const DownloadOutcome& outcome) {
    if (outcome.reportsSent == 0) {
        return fmt::format("Download interrupted before the first report: {} was not changed",
                           outcome.device.path.empty() ? "the device" : outcome.device.path);
    }
    return fmt::format(
        "Download interrupted: {} holds a partial image ({} of {} reports sent) and "
        "must be flashed again",
        outcome.device.path, outcome.reportsSent, outcome.reportsTotal);
}

std::string DeviceDescription(const InterfaceInfo& info) {
    const std::optional<DeviceKind> kind = KindOfInterface(info);
    const std::string_view name = kind ? KindName(*kind) : std::string_view("HID");
    return fmt::format("{} device {} at {}", name, VidPid(info), info.path);
}

}  // namespace fwu::cli
