/*
 * Turns the --simulate device words and --simulate-fault texts into a bench of simulated HID
 * interfaces. The Nth word becomes one interface with path simN. Each fault is parsed against a
 * fixed table and applied to its numbered device or to all of them. SimulatedDeviceError,
 * SimulatedFaultError and SimulationError are meant to run on the options before the constructor,
 * which parses the same texts again without checking them. Transport hands out the simulated
 * transport, or the Arrival wrapper when an arrive fault delays it. Verify later compares what a
 * device's model received with the expected image.
 */
#include "SimulatedBench.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include <fmt/core.h>

#include "ForwardingTransport.h"
#include "KindArgument.h"

namespace fwu::cli {

namespace {

// One row per fault word: whether it takes "=value", the inclusive range the value must fall in,
// and whether fractions are refused.
struct FaultSpec {
    std::string_view name;
    bool takesValue;
    double lowest;
    double highest;
    bool whole;  // the value must be a whole number
};

// Only pace accepts a fraction. noopen takes no value, so its bounds are never read.
constexpr FaultSpec kFaultSpecs[] = {
    {"write", true, 1, 1e6, true},   {"vanish", true, 1, 1e6, true},
    {"stall", true, 1, 1e6, true},   {"short", true, 1, 1e6, true},
    {"noopen", false, 0, 0, true},   {"length", true, 1, 65535, true},
    {"pace", true, 0, 60000, false}, {"arrive", true, 0, 1e9, true},
};

struct Fault {
    int device = -1;  // -1: every device
    const FaultSpec* setup = nullptr;
    double value = 0;
};

// A device that is not ours: IDs outside the device kind table.
struct OtherDevice {
    std::string_view name;
    std::uint16_t productId;
    std::uint16_t reportLength;  // a keyboard's LED report; a mouse has no output report
};
constexpr std::uint16_t kOtherVendor = 0x1234;
constexpr OtherDevice kOtherDevices[] = {{"keyboard", 0x0001, 2}, {"mouse", 0x0002, 0}};

const OtherDevice* FindOther(std::string_view name) {
    for (const OtherDevice& other : kOtherDevices) {
        if (other.name == name) return &other;
    }
    return nullptr;
}

std::optional<double> ParseNumber(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number. "12x" leaves characters unparsed and an empty text fails,
    // so both give nullopt.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Without a colon the fault keeps device -1 and applies to every device. With one, "1:stall=3"
// sets device 1 and leaves `text` as "stall=3". A negative or non-numeric prefix returns the
// message instead.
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
    // A valueless fault accepts no value or an empty one, so "noopen" and "noopen=" pass but
    // "noopen=1" is refused.
    if (!setup.takesValue) {
        return text.empty() ? std::string() : fmt::format("{} takes no value", setup.name);
    }
    const auto value = ParseNumber(text);
    // write=1.5 fails the whole-number test because floor gives 1, and length=70000 fails the
    // range 1 to 65535. pace=2.5 is accepted.
    if (!value || *value < setup.lowest || *value > setup.highest ||
        (setup.whole && std::floor(*value) != *value)) {
        return fmt::format("{} needs a {}number from {} to {}", setup.name,
                           setup.whole ? "whole " : "", setup.lowest, setup.highest);
    }
    fault.value = *value;
    return {};
}

std::string ParseFault(std::string_view text, Fault& fault) {
    if (std::string why = ParseDevicePrefix(text, fault); !why.empty()) return why;
    const std::size_t equals = text.find('=');
    const std::string_view name = text.substr(0, equals);
    const auto setup = std::find_if(std::begin(kFaultSpecs), std::end(kFaultSpecs),
                                   [&](const FaultSpec& s) { return s.name == name; });
    if (setup == std::end(kFaultSpecs)) {
        return fmt::format(
            "unknown fault '{}'; use write=K, vanish=K, stall=K, short=K, noopen, "
            "length=L, pace=MS or arrive=MS",
            name);
    }
    fault.setup = setup;
    if (setup->takesValue && equals == std::string_view::npos) {
        return fmt::format("{} needs a value: {}=N", name, name);
    }
    if (std::string why = ParseValue(
            equals == std::string_view::npos ? std::string_view() : text.substr(equals + 1), fault);
        !why.empty()) {
        return why;
    }
    // arrive delays the whole transport, so a device prefix on it is refused.
    if (fault.setup->name == "arrive" && fault.device >= 0) return "arrive applies to every device";
    return {};
}

// Discards the parse message, so it is meant only for text that SimulatedFaultError has already
// accepted.
Fault MustParseFault(std::string_view text) {
    Fault fault;
    ParseFault(text, fault);
    return fault;
}

void Apply(const Fault& fault, SimulatedInterface& device) {
    // Whole-number faults are already integral, and length's range of 1 to 65535 fits the uint16
    // cast. arrive matches no branch here because it acts through Arrival.
    const auto whole = static_cast<int>(fault.value);
    const std::string_view name = fault.setup->name;
    if (name == "write") device.failWrite = whole;
    if (name == "vanish") device.vanishAfter = whole;
    if (name == "stall") device.stallWrite = whole;
    if (name == "short") device.shortWrite = whole;
    if (name == "length") device.outputReportByteLength = static_cast<std::uint16_t>(whole);
    if (name == "pace") {
        // pace is given in milliseconds and may be fractional: 2.5 becomes 2500 microseconds.
        device.pacing = std::chrono::microseconds(std::llround(fault.value * 1000.0));
    }
    if (name == "noopen") {
        device.canOpen = false;
        device.openError = std::strerror(EACCES);
    }
}

SimulatedInterface DeviceFor(std::string_view text) {
    SimulatedInterface device;
    if (const OtherDevice* other = FindOther(text)) {
        device.vendorId = kOtherVendor;
        device.productId = other->productId;
        device.outputReportByteLength = other->reportLength;
        return device;
    }
    // The word must already have been accepted by SimulatedDeviceError, since the parsed kind is
    // taken without a check.
    const KindChoice choice = *ParseKindArgument(text);
    device.vendorId = choice.vendorId;
    device.productId = choice.productId;
    device.model = choice.kind;
    return device;
}

}  // namespace

// Presents no interface at all until its time has come, as a device that is plugged in late.
class SimulatedBench::Arrival : public ForwardingTransport {
public:
    Arrival(HidTransport& simulated, std::chrono::milliseconds delay)
        : ForwardingTransport(simulated), due(std::chrono::steady_clock::now() + delay) {}

    // Before the due time both lookups answer empty, as if nothing were plugged in. Afterwards
    // each call goes straight to the simulated transport.
    InterfaceLookup OpenInterface(int memberIndex) override {
        if (Arrived()) return ForwardingTransport::OpenInterface(memberIndex);
        return {};
    }
    std::vector<InterfaceInfo> ListInterfaces() override {
        if (Arrived()) return ForwardingTransport::ListInterfaces();
        return {};
    }

private:
    bool Arrived() const { return std::chrono::steady_clock::now() >= due; }
    std::chrono::steady_clock::time_point due;
};

std::string SimulatedDeviceError(std::string_view text) {
    if (FindOther(text) != nullptr) return {};
    const std::string why = KindArgumentError(text);
    return why.empty() ? why : why + ", keyboard or mouse";
}

std::string SimulatedFaultError(std::string_view text) {
    Fault fault;
    return ParseFault(text, fault);
}

std::string SimulationError(const SimulationOptions& options) {
    const int count = static_cast<int>(options.devices.size());
    // Checked first, so the range message below never has to name zero devices.
    if (count == 0 && !options.faults.empty()) return "--simulate-fault needs --simulate KIND";
    for (const std::string& text : options.faults) {
        // Only the device number is checked here. With two devices, "2:write=3" gives "there are
        // only 2 simulated devices (0-1)".
        if (MustParseFault(text).device >= count) {
            return fmt::format("--simulate-fault {}: there are only {} simulated devices (0-{})",
                               text, count, count - 1);
        }
    }
    return {};
}

SimulatedBench::SimulatedBench(const SimulationOptions& options) {
    simulated.SetRecordReports(false);
    std::vector<Fault> faults;
    for (const std::string& text : options.faults) faults.push_back(MustParseFault(text));
    for (std::size_t index = 0; index < options.devices.size(); ++index) {
        SimulatedInterface device = DeviceFor(options.devices[index]);
        // Paths run sim0, sim1 and on in --simulate order, which keeps fault device numbers and
        // Verify's index lookup aligned.
        device.path = "sim" + std::to_string(index);
        for (const Fault& fault : faults) {
            // Faults are applied in the order given, so a later fault of the same name overrides
            // an earlier one for that device.
            if (fault.device < 0 || fault.device == static_cast<int>(index)) Apply(fault, device);
        }
        paths.push_back(device.path);
        simulated.Add(std::move(device));
    }
    for (const Fault& fault : faults) {
        // Each arrive fault replaces the wrapper before it, so only the last one's delay counts.
        if (fault.setup->name != "arrive") continue;
        const auto delay = std::chrono::milliseconds(static_cast<long long>(fault.value));
        arrival = std::make_unique<Arrival>(simulated, delay);
    }
}

SimulatedBench::~SimulatedBench() = default;

HidTransport& SimulatedBench::Transport() {
    // With an arrive fault the delayed wrapper is handed out, so the delay only holds for callers
    // that take the transport from here.
    if (arrival) return *arrival;
    return simulated;
}

std::optional<std::string> SimulatedBench::Verify(const std::string& path,
                                                  const Image& expected) const {
    const auto found = std::find(paths.begin(), paths.end(), path);
    // A path that is not simulated, or a device without a model, yields no complaint.
    if (found == paths.end()) return std::nullopt;
    const SimulatedDeviceState state = simulated.State(static_cast<int>(found - paths.begin()));
    if (!state.model) return std::nullopt;
    const DeviceModel& model = *state.model;
    if (model.HasError()) return "the simulated device rejected the download: " + model.Error();
    // Completeness is checked before comparing, so the byte comparison only runs on a device that
    // took every report.
    if (!model.Complete()) {
        return fmt::format("the simulated device received only {} reports",
                           model.ReportsReceived());
    }
    const auto differ =
        std::mismatch(expected.begin(), expected.end(), model.ReceivedImage().begin());
    // The offset of the first differing byte is printed in hex: a difference at byte 18 reads
    // 0x0012.
    if (differ.first != expected.end()) {
        return fmt::format("the simulated device's image differs from the file's at 0x{:04X}",
                           differ.first - expected.begin());
    }
    return std::nullopt;
}

}  // namespace fwu::cli
