/*
 * Builds the firmware-update command line with CLI11 and runs the one command it names.
 * RunCommandLine first rewrites "--wait N" as "--wait=N", then registers every subcommand, and the
 * Add* helpers bind each option to a field of one shared Parsed object. Before CLI11 parses
 * anything, CommandError rejects a missing or unknown command word itself. Dispatch then reads the
 * parsed subcommand's name and passes the matching fields to its Run function. The text given to
 * --wait is interpreted only after parsing, by ParseWait. Any parse or usage error returns
 * kExitUsage.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "ExitCode.h"
#include "FwuVersion.h"
#include "Messages.h"
#include "RecordCommand.h"
#include "SimulationArguments.h"

namespace fwu::cli {

namespace {

// Shown under --help through app.footer, after every option.
constexpr const char* kFooter =
    "Files are Intel HEX unless the name ends in .bin (any case); --format overrides.\n"
    "Exit status: 0 success, 1 download failed, 2 usage error, 3 file error,\n"
    "4 no device, 5 refused by the trust policy (signature or device), 130 interrupted\n"
    "(Ctrl-C). Trusted keys: minisign .pub files in the trusted-keys folder, and --trusted-key.";

// Adapts a checker that returns an error text, empty when the value is fine, into a CLI11
// validator; CLI11 treats a non-empty returned string as the failure message, and `name` is the
// validator's description.
CLI::Validator Checked(std::string (*why)(std::string_view), const std::string& name) {
    return CLI::Validator([why](std::string& text) { return why(text); }, name);
}

void AddFile(CLI::App& command, FileOptions& file) {
    // option_text(" ") blanks the type text that help would print beside the positional.
    command.add_option("FILE", file.file, "Firmware file (.hex or .bin)")
        ->required()
        ->option_text(" ");
    // With transform and ignore_case, IsMember replaces the given word with the matching member,
    // so "HEX" is stored as "hex".
    command.add_option("--format", file.format, "Read FILE as Intel HEX or raw binary")
        ->transform(CLI::IsMember({"hex", "bin"}, CLI::ignore_case))
        ->option_text("hex|bin");
}

// The trust policy's options, for every command that judges a signature.
void AddTrust(CLI::App& command, FileOptions& file) {
    command.add_option("--signature", file.signature,
                       "The file's minisign signature (default: FILE.minisig)")
        ->option_text("PATH");
    // expected(1) with TakeAll makes each occurrence take one path and keeps all of them, so
    // "--trusted-key a.pub --trusted-key b.pub" yields both.
    command
        .add_option("--trusted-key", file.trustedKeys,
                    "Trust this minisign public key (.pub), as well as those in the trusted-keys "
                    "folder (repeatable)")
        ->option_text("FILE")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    command.add_flag("--require-signature", file.requireSignature,
                     "Refuse a file without a good signature by a trusted key even when no key "
                     "is installed");
}

// Every KIND and FAULT word is checked at parse time, so a bad one is a usage error before any
// device is touched.
void AddSimulation(CLI::App& command, SimulationOptions& simulation) {
    command
        .add_option("--simulate", simulation.devices,
                    "Use a simulated device of KIND instead of the system's devices "
                    "(repeatable; also keyboard, mouse); paths sim0, sim1, ...")
        ->option_text("KIND")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Checked(SimulatedDeviceError, "KIND"));
    command
        .add_option("--simulate-fault", simulation.faults,
                    "For demos and tests: a fault or property of simulated device N (0 = the "
                    "first; all without N): write=K, vanish=K, stall=K, short=K, noopen[=TEXT], "
                    "busy[=TEXT] (cannot be opened, in the system's words TEXT), length=L, pace=MS, arrive=MS, leave=MS, locked=MS, "
                    "after=N (appears once device N is flashed or gone), listings=K (gone after K "
                    "listings), serial=S, port=P, path=P, cutlist (the listing ends before it), "
                    "nocaps (its capabilities cannot be read) (repeatable)")
        ->option_text("[N:]FAULT")
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->check(Checked(SimulatedFaultError, "FAULT"));
}

// 366 days in seconds, which is 31,622,400.
constexpr double kLongestWaitSeconds = 366.0 * 24 * 3600;

// --wait takes its value as --wait=SECONDS (JoinWaitSeconds makes "--wait 5" that form):
// "true" is what the bare flag gives.
bool ParseWait(const std::string& text, FlashOptions& flash) {
    // No text means --wait was not given: wait stays false and parsing succeeds.
    flash.wait = !text.empty();
    if (text.empty() || text == "true" || text == "forever") return true;
    double seconds = 0;
    // from_chars must consume the whole text, so "5s" fails because it stops at 's'. It accepts no
    // leading '+'. "inf" and "nan" parse as numbers but fail isfinite.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
        seconds < 0) {
        PrintError("--wait={}: SECONDS must be a number of seconds, 0 or more", text);
        return false;
    }
    // Longer than any clock can count to (a year and more) is forever.
    flash.waitSeconds = seconds > kLongestWaitSeconds ? -1 : seconds;
    return true;
}

// One store for every subcommand's options. checksum, convert, info and verify all share `file`,
// because only one command runs per invocation. `wait` keeps --wait's raw text until ParseWait
// turns it into flash.wait and flash.waitSeconds.
struct Parsed {
    FileOptions file;
    std::string output;
    std::string folder;
    ReportsOptions reports;
    FlashOptions flash;
    std::string wait;
    ListOptions list;
    RecordOptions record;
    bool verifyJson = false;
};

// Each command's positional FILE binds the same parsed.file, so the command Dispatch picks reads
// the file the user gave it.
void AddFileCommands(CLI::App& app, Parsed& parsed) {
    CLI::App* checksum = app.add_subcommand("checksum", "Print the image checksum (4 hex digits)");
    AddFile(*checksum, parsed.file);
    CLI::App* convert = app.add_subcommand("convert", "Write the 16,384-byte image to OUT.bin");
    AddFile(*convert, parsed.file);
    convert->add_option("OUT", parsed.output, "Raw image file to write")->required();
    CLI::App* info = app.add_subcommand("info", "Describe what the file puts into the image");
    AddFile(*info, parsed.file);
    AddTrust(*info, parsed.file);
    CLI::App* verify = app.add_subcommand(
        "verify", "Check the file's signature: exit 0 when a trusted key made it, 5 otherwise");
    AddFile(*verify, parsed.file);
    AddTrust(*verify, parsed.file);
    verify->add_flag("--json", parsed.verifyJson,
                     "Print the signature's fields and its trusted comment's words as JSON");
    CLI::App* index = app.add_subcommand(
        "index", "Write FOLDER/index.json, the web page's list of the signed releases in FOLDER");
    index->add_option("FOLDER", parsed.folder, "The page's firmware/ folder")
        ->required()
        ->option_text(" ");
}

// reports has its own FileOptions inside ReportsOptions, because RunReports receives only that
// struct.
void AddReports(CLI::App& app, ReportsOptions& reports) {
    CLI::App* command = app.add_subcommand(
        "reports", "Dry run: print every output report a device of KIND would get, in hex");
    AddFile(*command, reports.file);
    command->add_option("--kind", reports.kind, KindArgumentHelp())
        ->required()
        ->option_text("KIND (required)")
        ->check(Checked(KindArgumentError, "KIND"));
    command
        ->add_option("--report-length", reports.reportLength,
                     "Output report length L in bytes, report ID included (default 65; exit 2 "
                     "when too small for KIND)")
        ->option_text("L")
        ->check(CLI::Range(1, 65535));
}

// The options' rules are set here: --all and --watch exclude --device, and --watch also excludes
// --all and --wait. --count, --log and --station need --watch. --record, --once and --no-older
// need --log, and so need --watch as well.
void AddFlash(CLI::App& app, Parsed& parsed) {
    FlashOptions& flash = parsed.flash;
    CLI::App* command = app.add_subcommand("flash", "Download the file to a supported device");
    AddFile(*command, flash.file);
    AddTrust(*command, flash.file);
    AddSimulation(*command, flash.simulation);
    CLI::Option* device = command
                              ->add_option("--device", flash.selector.path,
                                           "Flash the supported device at NODE (path or node "
                                           "name, as `list` shows it)")
                              ->option_text("NODE");
    command
        ->add_option("--serial", flash.selector.serialNumber,
                     "Flash the supported device(s) with this serial number")
        ->option_text("SERIAL");
    command
        ->add_option("--port", flash.selector.usbPort,
                     "Flash the supported device(s) in this USB port (as `list` shows it)")
        ->option_text("PORT");
    CLI::Option* all =
        command
            ->add_flag("--all", flash.all,
                       "Flash every supported device attached (that --serial/--port choose), "
                       "all at once")
            ->excludes(device)
            ->option_text(" ");
    // Bound to parsed.wait, a string, rather than to FlashOptions: the bare flag and
    // "--wait=SECONDS" both land here as text for ParseWait.
    CLI::Option* wait = command
        ->add_flag("--wait", parsed.wait,
                   "Wait for a supported device to appear, at most SECONDS (default: "
                   "forever); --wait 5 is --wait=5")
        ->option_text("[=SECONDS]");
    CLI::Option* watch = command->add_flag(
        "--watch", flash.watch,
        "Station: flash every supported device (that --serial/--port choose) as it is plugged "
        "in, several at once, until Ctrl-C")
        ->excludes(device)->excludes(all)->excludes(wait)->option_text(" ");
    command->add_option("--count", flash.count, "With --watch: end after N units")
        ->option_text("N")
        ->check(CLI::Range(1, 1000000))
        ->needs(watch);
    CLI::Option* log =
        command->add_option("--log", flash.logPath,
                            "With --watch: append one CSV line per finished unit to PATH")
            ->option_text("PATH")
            ->needs(watch);
    command
        ->add_option("--record", flash.recordConnInfo,
                     "With --watch and --log: send each logged unit to the line's PostgreSQL "
                     "database too (a libpq connection string without a password)")
        ->option_text("CONNINFO")
        ->needs(log);
    command
        ->add_option("--station", flash.stationName,
                     "With --watch: this station's name in the log and the database (default: "
                     "the host name)")
        ->option_text("NAME")
        ->needs(watch);
    command
        ->add_flag("--once", flash.once,
                   "With --watch and --log: leave alone a unit whose serial number has an ok "
                   "record of this file (logged as skipped)")
        ->option_text(" ")
        ->needs(log);
    command
        ->add_flag("--no-older", flash.noOlder,
                   "With --watch and --log: refuse a unit recorded ok with a newer version "
                   "than the signed file's (logged as older)")
        ->option_text(" ")
        ->needs(log);
    command->add_flag("--json", flash.json,
                      "Print one JSON object with the results (with --watch: one per unit and "
                      "line), for scripts");
    command->add_flag("-q,--quiet", flash.quiet, "No progress, only the outcome");
    command->add_flag("-v,--verbose", flash.verbose, "Show the device layer's traces on stderr");
    command
        ->add_option("--write-timeout", flash.writeTimeoutMs,
                     "Longest time one report may take, in milliseconds (default 5000)")
        ->option_text("MS")
        ->check(CLI::Range(1, 600000));
}

void AddList(CLI::App& app, ListOptions& list) {
    CLI::App* command = app.add_subcommand("list", "List the supported devices attached");
    AddSimulation(*command, list.simulation);
    command->add_flag("--all", list.all, "Also list HID interfaces that are not supported devices");
    command->add_flag("--json", list.json, "Print a JSON array, for scripts");
    command->add_flag("-v,--verbose", list.verbose, "Show the device layer's traces on stderr");
}

// require_subcommand(1) guarantees exactly one parsed subcommand, so front() always has one.
int Dispatch(CLI::App& app, Parsed& parsed) {
    const std::string name = app.get_subcommands().front()->get_name();
    if (name == "checksum") return RunChecksum(parsed.file);
    if (name == "convert") return RunConvert(parsed.file, parsed.output);
    if (name == "info") return RunInfo(parsed.file);
    if (name == "verify") return RunVerify(parsed.file, parsed.verifyJson);
    if (name == "reports") return RunReports(parsed.reports);
    if (name == "list") return RunList(parsed.list);
    if (name == "index") return RunIndex(parsed.folder);
    // record has nested subcommands of its own, so DispatchRecord receives the parsed record
    // command itself.
    if (name == "record") return DispatchRecord(*app.get_subcommands().front(), parsed.record);
    // Any name not matched above falls through to flash. A malformed --wait value is reported only
    // here, after CLI11 has accepted the command line.
    if (!ParseWait(parsed.wait, parsed.flash)) return kExitUsage;
    return RunFlash(parsed.flash);
}

// CLI11 would only say that a subcommand is required; name the word it did not know.
std::string CommandError(const CLI::App& app, const std::vector<std::string>& arguments) {
    std::string commands;
    // An empty filter makes get_subcommands return every registered subcommand, in registration
    // order.
    for (const CLI::App* command : app.get_subcommands({})) {
        commands += (commands.empty() ? "" : ", ") + command->get_name();
    }
    if (arguments.empty()) return "missing command; use one of " + commands;
    const std::string& first = arguments.front();
    if (first == "-h" || first == "--help" || first == "--version") return {};
    if (first.starts_with("-")) return "unknown option " + first + " before the command";
    for (const CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == first) return {};
    }
    return "unknown command '" + first + "'; use one of " + commands;
}

// "--wait 5" as "--wait=5": the flag's value is optional, so the parser would take the 5 for
// a second FILE. Only a word that reads as a number of seconds is joined to it (a file named
// like a number is then written ./5).
std::vector<std::string> JoinWaitSeconds(const std::vector<std::string>& arguments) {
    std::vector<std::string> joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // At the last argument there is no next word, and the empty string means nothing is
        // joined.
        const std::string& next = i + 1 < arguments.size() ? arguments[i + 1] : std::string();
        const bool seconds = !next.empty() &&
                             next.find_first_not_of("0123456789.") == std::string::npos;
        if (arguments[i] == "--wait" && (seconds || next == "forever")) {
            joined.push_back("--wait=" + next);
            // Skips the seconds word, which is already part of the joined argument.
            ++i;
        } else {
            joined.push_back(arguments[i]);
        }
    }
    return joined;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& given) {
    const std::vector<std::string> arguments = JoinWaitSeconds(given);
    CLI::App app("Firmware Update: writes a 16 KB firmware image into a supported USB HID device.",
                 std::string(kProgramName));
    app.set_version_flag("--version", std::string(kProgramName) + " " FWU_VERSION);
    app.require_subcommand(1);
    // Options are -x and --name on every system: "/path" is a file, never an option.
    app.allow_windows_style_options(false);
    app.footer(kFooter);
    Parsed parsed;
    AddFileCommands(app, parsed);
    AddReports(app, parsed.reports);
    AddFlash(app, parsed);
    AddList(app, parsed.list);
    AddRecordCommands(app, parsed.record);
    // Runs before parsing, because CLI11 would report an unknown first word only as a missing
    // subcommand.
    if (const std::string why = CommandError(app, arguments); !why.empty()) {
        PrintError(why);
        PrintAdvice("Try 'firmware-update --help' for more information.\n");
        return kExitUsage;
    }
    // CLI11's vector overload of parse takes the arguments in reverse order and consumes them from
    // the back.
    std::vector<std::string> reversed(arguments.rbegin(), arguments.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // Help and version requests arrive as ParseErrors with exit code 0; app.exit prints the
        // help or version text and returns 0.
        if (error.get_exit_code() == 0) return app.exit(error);  // --help, --version
        PrintError(error.what());
        PrintAdvice("Try 'firmware-update --help' for more information.\n");
        return kExitUsage;
    }
    return Dispatch(app, parsed);
}

}  // namespace fwu::cli
