/*
 * Builds a throwaway sysfs and /dev tree under a private temporary folder, so the hidraw transport
 * can be tested without hardware. The constructor makes root with sys/class and dev. Each Add call
 * writes one hidraw class entry (uevent, report_descriptor) plus an empty regular file as its /dev
 * node; the later methods break or read those entries. Every path comes from root through Sys,
 * Dev, DeviceDir and Node, so the destructor's single remove_all takes everything away.
 */
#include "FakeSysfs.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include <fmt/format.h>

namespace fwu::testing {

const std::vector<std::uint8_t> kVendor64Descriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x15, 0x00, 0x26, 0xFF,
    0x00, 0x75, 0x08, 0x95, 0x40, 0x09, 0x02, 0x91, 0x02, 0xC0};

const std::vector<std::uint8_t> kReportIdDescriptor = {
    0x06, 0x00, 0xFF, 0x09, 0x01, 0xA1, 0x01, 0x75, 0x08, 0x85, 0x01, 0x95, 0x10, 0x09,
    0x02, 0x91, 0x02, 0x85, 0x02, 0x95, 0x20, 0x09, 0x03, 0x91, 0x02, 0xC0};

const std::vector<std::uint8_t> kInputOnlyDescriptor = {
    0x05, 0x01, 0x09, 0x02, 0xA1, 0x01, 0x05, 0x09, 0x19, 0x01, 0x29, 0x03, 0x15, 0x00, 0x25,
    0x01, 0x95, 0x03, 0x75, 0x01, 0x81, 0x02, 0x95, 0x01, 0x75, 0x05, 0x81, 0x03, 0xC0};

namespace {

// Truncates, then writes. If the open or the write fails, the stream is bad and this throws, so a
// fixture that cannot be built fails the test at once.
void WriteFile(const std::filesystem::path& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

FakeSysfs::FakeSysfs() {
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern must be a writable buffer. It
    // creates the folder readable by its owner only, which is why OpenToEveryone exists.
    std::string pattern = (std::filesystem::temp_directory_path() / "fwu-sysfs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root = pattern;
    std::filesystem::create_directories(Sys() / "class");
    std::filesystem::create_directories(Dev());
}

// The error_code overload keeps the destructor from throwing if removal fails.
FakeSysfs::~FakeSysfs() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}

// For number 3 this gives sys/class/hidraw/hidraw3/device. For linked entries that path resolves
// through the symlinks into the HID folder, so WriteUevent and RemoveSysfsFile work there too.
std::filesystem::path FakeSysfs::DeviceDir(unsigned number) const {
    return Sys() / "class" / "hidraw" / fmt::format("hidraw{}", number) / "device";
}


std::filesystem::path FakeSysfs::Node(unsigned number) const {
    return Dev() / fmt::format("hidraw{}", number);
}

void FakeSysfs::AddHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                          const std::vector<std::uint8_t>& descriptor) {
    std::filesystem::create_directories(DeviceDir(number));
    // Each id is written as eight hex digits, so 0x0102 becomes 00000102.
    WriteUevent(number, fmt::format("DRIVER=hid-generic\nHID_ID=0003:{:08X}:{:08X}\n"
                                    "HID_NAME=Fake device {}\nMODALIAS=hid:b0003\n",
                                    vendorId, productId, number));
    WriteFile(DeviceDir(number) / "report_descriptor", descriptor.data(), descriptor.size());
    // An empty regular file stands in for the node. Reports written to it stay there for
    // NodeContents.
    WriteFile(Node(number), "", 0);
}

void FakeSysfs::AddLinkedHidraw(unsigned number, const std::filesystem::path& hid,
                                std::uint16_t vendorId, std::uint16_t productId,
                                const std::string& serial) {
    const std::filesystem::path node = hid / "hidraw" / fmt::format("hidraw{}", number);
    std::filesystem::create_directories(node);
    // The node's device link points two folders up, back to `hid`, the way the kernel links a
    // hidraw node to its HID device.
    std::filesystem::create_directory_symlink("../..", node / "device");
    std::filesystem::create_directories(Sys() / "class" / "hidraw");
    // The class entry is an absolute symlink to the node folder, so DeviceDir(number) ends up at
    // `hid`.
    std::filesystem::create_directory_symlink(node, Sys() / "class" / "hidraw" / node.filename());
    WriteUevent(number, fmt::format("DRIVER=hid-generic\nHID_ID=0003:{:08X}:{:08X}\n"
                                    "HID_NAME=Fake device {}\nHID_UNIQ={}\n",
                                    vendorId, productId, number, serial));
    const auto& descriptor = kVendor64Descriptor;
    // The descriptor goes into the HID folder itself, because that is where node/device resolves.
    // It is always kVendor64Descriptor here.
    WriteFile(hid / "report_descriptor", descriptor.data(), descriptor.size());
    WriteFile(Node(number), "", 0);
}

void FakeSysfs::AddUsbHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                             const std::string& port, const std::string& serial) {
    // The USB device folder is named after the port. Below it sit the interface folder port:1.0
    // and the HID folder 0003:VVVV:PPPP.NNNN; number 1, for example, gives the suffix ".0001".
    const std::filesystem::path usb = Sys() / "devices/pci0000:00/0000:00:14.0/usb1" / port;
    const std::filesystem::path hid =
        usb / (port + ":1.0") / fmt::format("0003:{:04X}:{:04X}.{:04X}", vendorId, productId, number);
    std::filesystem::create_directories(hid);
    for (const auto& [name, text] : {std::pair{"idVendor", fmt::format("{:04x}\n", vendorId)},
                                     std::pair{"manufacturer", std::string("Fake Maker\n")},
                                     std::pair{"product", std::string("Fake Unit\n")},
                                     std::pair{"serial", serial + "\n"}}) {
        WriteFile(usb / name, text.data(), text.size());
    }
    // The bus folder is a USB device too; it must not be taken for the port.
    WriteFile(usb.parent_path() / "idVendor", "1d6b\n", 5);
    AddLinkedHidraw(number, hid, vendorId, productId, serial);
}

void FakeSysfs::AddVirtualHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                                 const std::string& serial) {
    // Uses the same linking under devices/virtual/misc/uhid. No folder above it has idVendor, so
    // the transport finds no USB port or strings.
    AddLinkedHidraw(number,
                    Sys() / "devices/virtual/misc/uhid" /
                        fmt::format("0003:{:04X}:{:04X}.{:04X}", vendorId, productId, number),
                    vendorId, productId, serial);
}

void FakeSysfs::WriteUevent(unsigned number, const std::string& text) {
    WriteFile(DeviceDir(number) / "uevent", text.data(), text.size());
}

void FakeSysfs::RemoveSysfsFile(unsigned number, const std::string& name) {
    // A file that does not exist is no error: remove returns false.
    std::filesystem::remove(DeviceDir(number) / name);
}

// Once the node is a directory, a read-write open fails with EISDIR whatever the caller's
// privileges.
void FakeSysfs::MakeNodeUnopenable(unsigned number) {
    std::filesystem::remove(Node(number));
    std::filesystem::create_directory(Node(number));
}

// Only root needs the bits, since the folders below it were made under the process umask rather
// than private like mkdtemp's folder.
void FakeSysfs::OpenToEveryone() {
    using std::filesystem::perms;
    std::filesystem::permissions(root, perms::others_read | perms::others_exec,
                                 std::filesystem::perm_options::add);
}

// Reads the node file whole; a missing node yields an empty vector because the stream fails.
std::vector<std::uint8_t> FakeSysfs::NodeContents(unsigned number) const {
    std::ifstream in(Node(number), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace fwu::testing
