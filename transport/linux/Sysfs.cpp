/*
 * Reads the sysfs tree under a configurable root to list hidraw interfaces and describe each one
 * without opening its node. List scans <root>/class/hidraw and returns entries sorted by number.
 * The other members take one such entry and read files below its device link: uevent for the IDs
 * and serial number, report_descriptor for the output report length, and the USB ancestor's files
 * for port, manufacturer and product. Every file goes through one size-capped reader, and the
 * filesystem calls use error_code overloads, so failures become results rather than exceptions.
 */
#include "Sysfs.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "ReportDescriptor.h"

namespace fwu {
namespace {

// Report descriptors are at most 4 KB on Linux; anything longer is not one.
constexpr std::size_t kMaxSysfsFile = 64 * 1024;

// Reads in 4096-byte chunks and gives nothing when the file cannot be opened, a read fails hard,
// or the text passes kMaxSysfsFile. The loop condition also covers the final short chunk, where
// read() fails at end of file but gcount() still holds its bytes.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    char buffer[4096];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (text.size() > kMaxSysfsFile) return std::nullopt;
    }
    // Only bad() is a failure, because the last short read at a normal end of file sets eof and
    // fail.
    if (in.bad()) return std::nullopt;
    return text;
}

// The whole field must be hex digits. A "0x" prefix, a sign, trailing characters, an empty field
// or a value past 32 bits all give nothing; "00001234" gives 0x1234.
std::optional<std::uint32_t> ParseHex(std::string_view text) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// "hidraw12" gives 12. A bare "hidraw", any non-digit, or a number too big for unsigned gives
// nothing; leading zeros pass, so "hidraw07" gives 7.
std::optional<unsigned> HidrawNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "hidraw";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) return std::nullopt;
    const std::string_view digits = name.substr(kPrefix.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return number;
}

// A sysfs attribute without its trailing newline; empty when it cannot be read.
std::string ReadAttribute(const std::filesystem::path& path) {
    std::string text = ReadSmallFile(path).value_or(std::string());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// A USB device folder ("1-2.3", "usb1") has idVendor; its interfaces ("1-2.3:1.0") do not.
bool IsUsbDevice(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::exists(dir / "idVendor", ec) &&
           dir.filename().string().find(':') == std::string::npos;
}

// The result is a view into `text`, valid only while the caller's buffer lives. The min() calls
// handle a last line without a newline: eol becomes the text's size and the whole rest is removed,
// ending the loop.
std::string_view ValueOfLine(std::string_view text, std::string_view key) {
    while (!text.empty()) {
        const std::size_t eol = std::min(text.find('\n'), text.size());
        const std::string_view line = text.substr(0, eol);
        if (line.starts_with(key)) return line.substr(key.size());
        text.remove_prefix(std::min(eol + 1, text.size()));
    }
    return {};
}

}  // namespace

// "HID_ID=0003:00001234:00005678" gives vendor 0x1234 and product 0x5678; the bus must parse but
// is not kept.
std::optional<HidAttributes> ParseHidId(std::string_view uevent) {
    const std::string_view id = ValueOfLine(uevent, "HID_ID=");
    const std::size_t first = id.find(':');
    // With no first colon, npos is passed on so that `second` is npos as well and the line is
    // rejected.
    const std::size_t second = id.find(':', first == id.npos ? id.npos : first + 1);
    if (first == id.npos || second == id.npos) return std::nullopt;
    const auto bus = ParseHex(id.substr(0, first));
    const auto vendor = ParseHex(id.substr(first + 1, second - first - 1));
    const auto product = ParseHex(id.substr(second + 1));
    if (!bus || !vendor || !product || *vendor > 0xFFFF || *product > 0xFFFF) {
        return std::nullopt;
    }
    return HidAttributes{static_cast<std::uint16_t>(*vendor),
                         static_cast<std::uint16_t>(*product), 0};
}

std::string_view UeventValue(std::string_view uevent, std::string_view key) {
    return ValueOfLine(uevent, key);
}

HidrawSysfs::HidrawSysfs(std::filesystem::path sysfsRoot) : root(std::move(sysfsRoot)) {}

HidrawList HidrawSysfs::List() const {
    HidrawList list;
    std::error_code ec;
    // A missing class folder means no sysfs and is a failure. A missing hidraw folder only means
    // no HID interfaces, so the list is ok and empty.
    if (!std::filesystem::is_directory(root / "class", ec)) {
        list.error = (root / "class").string() + " is missing: is sysfs mounted?";
        return list;
    }
    const std::filesystem::path dir = root / "class" / "hidraw";
    list.ok = true;
    if (!std::filesystem::exists(dir, ec)) return list;  // no HID interfaces yet
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (const auto number = HidrawNumber(name)) list.entries.push_back({*number, name});
    }
    if (ec) {
        // An error partway through discards the entries found so far.
        list = HidrawList{false, "cannot read " + dir.string() + ": " + ec.message(), {}};
        return list;
    }
    // Directory order is unspecified and a name sort would put hidraw10 before hidraw9, so entries
    // are sorted by number.
    std::sort(list.entries.begin(), list.entries.end(),
              [](const HidrawEntry& a, const HidrawEntry& b) { return a.number < b.number; });
    return list;
}

std::filesystem::path HidrawSysfs::DeviceDir(const HidrawEntry& entry) const {
    return root / "class" / "hidraw" / entry.name / "device";
}

std::optional<HidAttributes> HidrawSysfs::Attributes(const HidrawEntry& entry) const {
    const auto uevent = ReadSmallFile(DeviceDir(entry) / "uevent");
    if (!uevent) return std::nullopt;
    return ParseHidId(*uevent);
}

std::optional<std::string> HidrawSysfs::Uevent(const HidrawEntry& entry) const {
    return ReadSmallFile(DeviceDir(entry) / "uevent");
}

bool HidrawSysfs::StillListed(const HidrawEntry& entry) const {
    std::error_code ec;
    // An error from the check itself counts as still listed, so only a definite absence reports
    // the entry gone.
    return std::filesystem::exists(root / "class" / "hidraw" / entry.name, ec) || ec;
}

std::filesystem::path HidrawSysfs::UsbDeviceDir(const HidrawEntry& entry) const {
    std::error_code ec;
    // Resolving both paths follows the device symlink, so the relative path below shows whether
    // its target lies inside the root.
    const std::filesystem::path top = std::filesystem::canonical(root, ec);
    if (ec) return {};
    std::filesystem::path dir = std::filesystem::canonical(DeviceDir(entry), ec);
    if (ec) return {};
    // An empty result means no relative path exists, and a leading ".." means the folder lies
    // outside the root; either way no ancestor is searched.
    const std::filesystem::path inside = dir.lexically_relative(top);
    if (inside.empty() || *inside.begin() == "..") return {};
    // Up from the HID device folder; never above the sysfs root.
    for (; dir != top && dir.has_relative_path() && dir != dir.parent_path();
         dir = dir.parent_path()) {
        // The nearest ancestor that passes wins. The loop stops at the sysfs root and, failing
        // that, at the filesystem root.
        if (IsUsbDevice(dir)) return dir;
    }
    return {};
}

HidrawIdentity HidrawSysfs::Identity(const HidrawEntry& entry, std::string_view uevent) const {
    HidrawIdentity identity;
    // The serial comes from the passed text rather than a fresh read.
    identity.serialNumber = std::string(ValueOfLine(uevent, "HID_UNIQ="));
    const std::filesystem::path usb = UsbDeviceDir(entry);
    if (usb.empty()) return identity;
    identity.usbPort = usb.filename().string();
    identity.manufacturer = ReadAttribute(usb / "manufacturer");
    identity.product = ReadAttribute(usb / "product");
    return identity;
}

std::optional<HidCaps> HidrawSysfs::Caps(const HidrawEntry& entry) const {
    const auto descriptor = ReadSmallFile(DeviceDir(entry) / "report_descriptor");
    if (!descriptor) return std::nullopt;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(descriptor->data());
    return HidCaps{OutputReportByteLength({bytes, descriptor->size()})};
}

}  // namespace fwu
