/*
 * Turns the words of --simulate and --simulate-fault into SimulatedInterface setups on a
 * SimulatedTransport. ParseFault reads each fault word into a Fault: an optional device number, a
 * pointer to its row in kFaultSpecs, and either a number or a text. The public checks return
 * ParseFault's message. AddSimulatedDevices parses the words again with MustParseFault, which
 * ignores errors, so the checks must have passed first. Each device starts from its kind row or
 * from the keyboard or mouse row, gets the simN, SIMn and 1-(n+1) identities, and then every fault
 * aimed at it or at all devices is applied in the order given.
 */
#include "SimulationArguments.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "DeviceKinds.h"

namespace fwu {

namespace {

// kWords: an optional text (the system's words for a refusal).
enum class ValueKind { kNone, kWhole, kNumber, kText, kWords };

// One accepted fault name and the value it takes; lowest and highest bound only kWhole and kNumber
// values and are 0 for the other kinds.
struct FaultSpec {
    std::string_view name;
    ValueKind value;
    double lowest;
    double highest;
};

// ParseFault looks names up here exactly, and each name appears once. The bounds are inclusive, so
// write=0 is refused while arrive=0 is taken.
constexpr FaultSpec kFaultSpecs[] = {
    {"write", ValueKind::kWhole, 1, 1e6},      {"vanish", ValueKind::kWhole, 1, 1e6},
    {"stall", ValueKind::kWhole, 1, 1e6},      {"short", ValueKind::kWhole, 1, 1e6},
    {"noopen", ValueKind::kWords, 0, 0},       {"length", ValueKind::kWhole, 1, 65535},
    {"pace", ValueKind::kNumber, 0, 60000},    {"arrive", ValueKind::kWhole, 0, 1e9},
    {"leave", ValueKind::kWhole, 1, 1e9},      {"locked", ValueKind::kWhole, 1, 1e9},
    {"serial", ValueKind::kText, 0, 0},        {"port", ValueKind::kText, 0, 0},
    {"path", ValueKind::kText, 0, 0},         {"cutlist", ValueKind::kNone, 0, 0},
    {"busy", ValueKind::kWords, 0, 0},
    {"after", ValueKind::kWhole, 0, 1e6},      {"listings", ValueKind::kWhole, 1, 1e6},
    {"nocaps", ValueKind::kNone, 0, 0},
};

// One parsed fault word: value holds the number of the numeric kinds, and text holds the words of
// the kText and kWords kinds.
struct Fault {
    int device = -1;  // -1: every device
    const FaultSpec* setup = nullptr;
    double value = 0;
    std::string text;
};

// A device that is not ours: IDs outside the device kind table.
struct OtherDevice {
    std::string_view name;
    std::uint16_t productId;
    std::uint16_t reportLength;  // a keyboard's LED report; a mouse has no output report
};
constexpr std::uint16_t kOtherVendor = 0x1234;
// DeviceFor leaves the model of these rows empty, unlike the rows of the kind table.
constexpr OtherDevice kOtherDevices[] = {{"keyboard", 0x0001, 2}, {"mouse", 0x0002, 0}};

const OtherDevice* FindOther(std::string_view name) {
    for (const OtherDevice& other : kOtherDevices) {
        if (other.name == name) return &other;
    }
    return nullptr;
}

// Accepts only text that from_chars consumes entirely: "2.5" and "1e3" pass, while "2ms" and "" do
// not. Infinity and NaN can pass here; ParseValue's isfinite check refuses them.
std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Without a colon the fault stays aimed at every device (device -1) and text is untouched. With a
// colon, everything before the first colon must be a non-negative int, so a value containing a
// colon, such as serial=a:b, needs an explicit N: in front. On success the prefix and its colon
// are cut from text, which the caller keeps using.
std::string ParseDevicePrefix(std::string_view& text, Fault& fault) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return {};
    int device = 0;
    const std::string_view number = text.substr(0, colon);
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), device);
    if (error != std::errc() || end != number.data() + number.size() || device < 0) {
        return fmt::format("'{}' is not a device number (0 = the first --simulate)", number);
    }
    fault.device = device;
    text.remove_prefix(colon + 1);
    return {};
}

std::string ParseValue(std::string_view text, Fault& fault) {
    const FaultSpec& setup = *fault.setup;
    if (setup.value == ValueKind::kNone) {
        return text.empty() ? std::string() : fmt::format("{} takes no value", setup.name);
    }
    if (setup.value == ValueKind::kText || setup.value == ValueKind::kWords) {
        fault.text = std::string(text);
        return {};
    }
    const bool whole = setup.value == ValueKind::kWhole;
    const auto value = ParseNumber(text);
    if (!value || !std::isfinite(*value) || *value < setup.lowest || *value > setup.highest ||
        (whole && std::floor(*value) != *value)) {
        return fmt::format("{} needs a {}number from {} to {}", setup.name, whole ? "whole " : "",
                           setup.lowest, setup.highest);
    }
    fault.value = *value;
    return {};
}

// Returns an empty string on success, otherwise a message for a person. Without '=' the whole rest
// of the text is the name. kNone and kWords names may then stand alone and reach ParseValue with
// an empty value; every other kind is refused before ParseValue.
std::string ParseFault(std::string_view text, Fault& fault) {
    if (std::string why = ParseDevicePrefix(text, fault); !why.empty()) return why;
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const auto setup = std::find_if(std::begin(kFaultSpecs), std::end(kFaultSpecs),
                                   [&](const FaultSpec& s) { return s.name == name; });
    if (setup == std::end(kFaultSpecs)) {
        return fmt::format(
            "unknown fault '{}'; use write=K, vanish=K, stall=K, short=K, noopen[=TEXT], "
            "busy[=TEXT], length=L, pace=MS, arrive=MS, leave=MS, locked=MS, after=N, "
            "listings=K, serial=S, port=P, path=P, cutlist or nocaps",
            name);
    }
    fault.setup = setup;
    if (setup->value != ValueKind::kNone && setup->value != ValueKind::kWords &&
        equals == std::string_view::npos) {
        return fmt::format("{} needs a value: {}=N", name, name);
    }
    if (std::string why = ParseValue(
            equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1), fault);
        !why.empty()) {
        return why;
    }
    return {};
}

// The error text is dropped, because callers pass only words that SimulatedFaultError and
// SimulationError have accepted; an unknown name would leave setup null.
Fault MustParseFault(std::string_view text) {
    Fault fault;
    ParseFault(text, fault);
    return fault;
}

// Matches the spec's name and sets one field. ParseValue has already range-checked the value, so
// the int and uint16 casts keep it. pace is in milliseconds with fractions and is rounded to
// microseconds: pace=0.25 gives 250 µs.
void Apply(const Fault& fault, SimulatedInterface& device) {
    const auto whole = static_cast<int>(fault.value);
    const std::string_view name = fault.setup->name;
    if (name == "write") device.failWrite = whole;
    if (name == "vanish") device.vanishAfter = whole;
    if (name == "stall") device.stallWrite = whole;
    if (name == "short") device.shortWrite = whole;
    if (name == "length") device.outputReportByteLength = static_cast<std::uint16_t>(whole);
    if (name == "pace") {
        device.pacing = std::chrono::microseconds(std::llround(fault.value * 1000.0));
    }
    if (name == "arrive") device.arriveAfter = std::chrono::milliseconds(whole);
    if (name == "leave") device.leaveAfter = std::chrono::milliseconds(whole);
    if (name == "locked") device.lockedFor = std::chrono::milliseconds(whole);
    if (name == "serial") device.serialNumber = fault.text;
    if (name == "port") device.usbPort = fault.text;
    // An empty path= is ignored, so the device keeps its simN path.
    if (name == "path" && !fault.text.empty()) device.path = fault.text;
    if (name == "cutlist") device.cutsListShort = true;
    if (name == "after") device.afterDone = whole;
    if (name == "listings") device.listings = whole;
    if (name == "nocaps") device.capsReadable = false;
    if (name == "noopen" || name == "busy") {
        const bool busy = name == "busy";
        device.canOpen = false;
        device.openErrorCode = busy ? SystemErrorCode::kBusy : SystemErrorCode::kPermission;
        // An absent or empty TEXT falls back to the C library's message for EBUSY or EACCES.
        device.openError = !fault.text.empty() ? fault.text : std::strerror(busy ? EBUSY : EACCES);
    }
}

// Requires a word that SimulatedDeviceError accepted. A keyboard or mouse gets the fixed vendor
// plus its row's product ID and report length. Any other word is dereferenced as a kind row and
// also gets that row's model.
SimulatedInterface DeviceFor(std::string_view text) {
    SimulatedInterface device;
    if (const OtherDevice* other = FindOther(text)) {
        device.vendorId = kOtherVendor;
        device.productId = other->productId;
        device.outputReportByteLength = other->reportLength;
        return device;
    }
    const DeviceKindRow row = *ParseKindArgument(text);
    device.vendorId = row.vendorId;
    device.productId = row.productId;
    device.model = row.kind;
    return device;
}

}  // namespace

// Keyboard and mouse are valid here although they are not in the kind table, so a kind error is
// extended with them as further choices.
std::string SimulatedDeviceError(std::string_view text) {
    if (FindOther(text) != nullptr) return {};
    const std::string why = KindArgumentError(text);
    return why.empty() ? why : why + ", keyboard or mouse";
}

std::string SimulatedFaultError(std::string_view text) {
    Fault fault;
    return ParseFault(text, fault);
}

// Checks the device numbers that single words cannot. With two devices, 2:write=1 or after=2 gives
// "there are only 2 simulated devices (0-1)". Every fault word must already have passed
// SimulatedFaultError, because MustParseFault's result is dereferenced here.
std::string SimulationError(const SimulationArguments& options) {
    const int count = static_cast<int>(options.devices.size());
    if (count == 0 && !options.faults.empty()) return "--simulate-fault needs --simulate KIND";
    for (const std::string& text : options.faults) {
        const Fault fault = MustParseFault(text);
        const bool afterUnknown = fault.setup->name == "after" && fault.value >= count;
        if (fault.device >= count || afterUnknown) {
            return fmt::format("--simulate-fault {}: there are only {} simulated devices (0-{})",
                               text, count, count - 1);
        }
    }
    return {};
}

void AddSimulatedDevices(SimulatedTransport& transport, const SimulationArguments& arguments) {
    transport.SetRecordReports(false);
    std::vector<Fault> faults;
    for (const std::string& text : arguments.faults) faults.push_back(MustParseFault(text));
    for (std::size_t index = 0; index < arguments.devices.size(); ++index) {
        SimulatedInterface device = DeviceFor(arguments.devices[index]);
        // These defaults are set before the faults are applied, so path=, serial= and port=
        // override them.
        device.path = fmt::format("sim{}", index);
        device.serialNumber = fmt::format("SIM{}", index);
        device.usbPort = fmt::format("1-{}", index + 1);
        // Faults apply in the order given, and each assignment replaces the one before it. With
        // write=3 followed by 1:write=5, device 1 fails its fifth write and every other device
        // fails its third.
        for (const Fault& fault : faults) {
            if (fault.device < 0 || fault.device == static_cast<int>(index)) Apply(fault, device);
        }
        transport.Add(std::move(device));
    }
}

}  // namespace fwu
