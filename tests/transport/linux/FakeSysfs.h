// A fake sysfs and /dev tree in a fresh temporary folder, removed again by the destructor.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fwu::testing {

// Our devices' report descriptor: vendor page, one 64-byte output report, no report IDs.
extern const std::vector<std::uint8_t> kVendor64Descriptor;
// Report ID 1 with 16 output bytes, report ID 2 with 32: L = 33.
extern const std::vector<std::uint8_t> kReportIdDescriptor;
// A mouse: input reports only, L = 0.
extern const std::vector<std::uint8_t> kInputOnlyDescriptor;

class FakeSysfs {
public:
    FakeSysfs();
    ~FakeSysfs();
    FakeSysfs(const FakeSysfs&) = delete;
    FakeSysfs& operator=(const FakeSysfs&) = delete;

    std::filesystem::path Sys() const { return root / "sys"; }
    std::filesystem::path Dev() const { return root / "dev"; }

    // hidraw<number> in sysfs with this uevent and descriptor, and /dev/hidraw<number> as a
    // regular file (writable, so reports land in it).
    void AddHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                   const std::vector<std::uint8_t>& descriptor = kVendor64Descriptor);
    // hidraw<number> as sysfs shows a real device: the class entry a link into
    // devices/.../usb1/<port>/<port>:1.0/0003:VVVV:PPPP.N/hidraw/, the USB device folder
    // <port> with idVendor, manufacturer and product, and HID_UNIQ=<serial> in the uevent.
    void AddUsbHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                      const std::string& port, const std::string& serial);
    // As a uhid device shows: under devices/virtual, without any USB ancestor.
    void AddVirtualHidraw(unsigned number, std::uint16_t vendorId, std::uint16_t productId,
                          const std::string& serial);
    void WriteUevent(unsigned number, const std::string& text);
    void RemoveSysfsFile(unsigned number, const std::string& name);
    // The node as a folder: opening it read-write fails, for root as well.
    void MakeNodeUnopenable(unsigned number);
    // Lets every user read the tree (the temporary folder is private to its owner).
    void OpenToEveryone();
    std::filesystem::path Node(unsigned number) const;
    std::vector<std::uint8_t> NodeContents(unsigned number) const;

private:
    std::filesystem::path DeviceDir(unsigned number) const;
    // The HID device folder `hid` with its hidraw<number> below, linked from the class.
    void AddLinkedHidraw(unsigned number, const std::filesystem::path& hid, std::uint16_t vendorId,
                         std::uint16_t productId, const std::string& serial);

    std::filesystem::path root;
};

}  // namespace fwu::testing
