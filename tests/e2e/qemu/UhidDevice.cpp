/*
 * Makes the kernel see a HID device and answers its events: the constructor opens /dev/uhid and
 * sends one UHID_CREATE2 built from the spec, ServeOne waits for a single kernel event and
 * dispatches it, and the destructor writes UHID_DESTROY without checking the result before
 * closing. Events written by the constructor and by Refuse go through Send, which throws on a
 * failed or short write. The started flag is set when the kernel sends UHID_START.
 */
#include "UhidDevice.h"

#include <fcntl.h>
#include <linux/uhid.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace fwu::e2e {
namespace {

// Same value as the kernel's BUS_USB, so the created device presents itself as a USB one.
constexpr std::uint16_t kBusUsb = 0x03;

// errno is read when the error is built, so this must be called straight after the failing call,
// before anything else can change errno.
std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

// At most size - 1 bytes are copied, so a longer text is cut and the last byte keeps the zero of
// the zero-initialised event, which ends the string.
void CopyText(std::uint8_t* field, std::size_t size, const std::string& text) {
    std::memcpy(field, text.data(), std::min(size - 1, text.size()));
}

}  // namespace

UhidDevice::UhidDevice(const UhidSpec& setup) {
    fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (fd < 0) throw SystemError("cannot open /dev/uhid");
    uhid_event event{};
    event.type = UHID_CREATE2;
    uhid_create2_req& create = event.u.create2;
    CopyText(create.name, sizeof create.name, setup.name);
    CopyText(create.uniq, sizeof create.uniq, setup.serialNumber);
    if (setup.reportDescriptor.size() > sizeof create.rd_data) {
        throw std::runtime_error("report descriptor too long for uhid");
    }
    std::memcpy(create.rd_data, setup.reportDescriptor.data(), setup.reportDescriptor.size());
    create.rd_size = static_cast<std::uint16_t>(setup.reportDescriptor.size());
    create.bus = kBusUsb;
    create.vendor = setup.vendorId;
    create.product = setup.productId;
    create.version = 0x0100;
    Send(&event, sizeof event);
}

UhidDevice::~UhidDevice() {
    uhid_event event{};
    event.type = UHID_DESTROY;
    ::write(fd, &event, sizeof event);  // closing alone destroys it as well
    ::close(fd);
}

void UhidDevice::Send(const void* event, std::size_t size) {
    // A short write counts as a failure, just as a -1 return does.
    if (::write(fd, event, size) != static_cast<ssize_t>(size)) {
        throw SystemError("write to /dev/uhid failed");
    }
}

// The kernel waits up to 5 s for an answer to these; the device has no reports to give.
void UhidDevice::Refuse(const uhid_event& request) {
    uhid_event reply{};
    if (request.type == UHID_GET_REPORT) {
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = request.u.get_report.id;
        reply.u.get_report_reply.err = EIO;
    } else {
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = request.u.set_report.id;
        reply.u.set_report_reply.err = EIO;
    }
    Send(&reply, sizeof reply);
}

bool UhidDevice::ServeOne(std::chrono::milliseconds timeout, const OutputHandler& onOutput) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(timeout.count()));
    // A signal that interrupts the wait is treated like a timeout rather than an error, so the
    // caller can check its own flags and call again.
    if (ready < 0 && errno == EINTR) return false;
    if (ready < 0) throw SystemError("poll on /dev/uhid failed");
    if (ready == 0) return false;
    uhid_event event{};
    if (::read(fd, &event, sizeof event) < 0) {
        if (errno == EINTR) return false;
        throw SystemError("read from /dev/uhid failed");
    }
    if (event.type == UHID_START) {
        started = true;
    } else if (event.type == UHID_OUTPUT) {
        // The size is capped at UHID_DATA_MAX so that a larger value in the event cannot make the
        // span reach past the data array.
        onOutput({event.u.output.data, std::min<std::size_t>(event.u.output.size, UHID_DATA_MAX)});
    } else if (event.type == UHID_GET_REPORT || event.type == UHID_SET_REPORT) {
        Refuse(event);
    }
    // Events not handled above, such as open or close, are consumed without a reply and still
    // count as served.
    return true;
}

}  // namespace fwu::e2e
