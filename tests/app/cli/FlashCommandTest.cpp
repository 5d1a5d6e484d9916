// flash and list against simulated devices: outcomes, faults, choosing devices, JSON, waiting
// and Ctrl-C.
#include <fmt/core.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "CliFixture.h"

namespace fwu::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Parses with exceptions turned off, so output that is not JSON comes back as a discarded value
// instead of throwing out of the test. The expectation then records the failure along with the raw
// stdout.
json ParseJson(const RunResult& result) {
    json document = json::parse(result.out, nullptr, false);
    EXPECT_FALSE(document.is_discarded()) << result.out;
    return document;
}

// The parameter is the value given to --simulate, so one test body covers every simulated kind.
class FlashKindTest : public CliTest, public ::testing::WithParamInterface<const char*> {};

// Success also means the simulated device reassembled exactly the file's image.
TEST_P(FlashKindTest, FlashesASimulatedDevice) {
    // Each run flashes the fixture's full HEX file into one simulated device of the parameter's
    // kind. The last value uses the same hex:hex form that the output uses for vendor and product
    // IDs.
    RunResult result = Run({"flash", FullHex(), "--simulate", GetParam()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Download successful!\n"));
    // A successful plain flash writes nothing to stderr: no warning, trace or progress goes there.
    EXPECT_EQ(result.err, "");
}

// Test names may hold only letters, digits and underscores, so the colon is erased: "1d79:0110"
// becomes "1d790110", while the kind names pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Kinds, FlashKindTest,
                         ::testing::Values("block64", "chunk8", "addressed32", "addressed32b",
                                           "1d79:0110"),
                         [](const auto& test) {
                             std::string name = test.param;
                             std::erase(name, ':');
                             return name;
                         });

// The header's order is fixed (file, checksum, signature, device), and the outcome is the last
// line, preceded by the last progress line.
TEST_F(CliTest, FlashTellsFileChecksumDeviceAndProgressBeforeTheOutcome) {
    RunResult result = Run({"flash", FullHex(), "--simulate", "block64"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> lines = Lines(result.out);
    // Five lines are the four header lines plus the outcome, which keeps both lines[3] and
    // lines[size - 2] in range.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], "File:     " + FullHex());
    // The checksum is formatted as at least four uppercase hex digits, zero padded. The fixture
    // computes the expected value from the same pattern image the file holds.
    EXPECT_EQ(lines[1], fmt::format("Checksum: {:04X}", ImageChecksum(PatternImage())));
    // With no signature present, the line names the file it looked for: the firmware path with
    // ".minisig" appended.
    EXPECT_EQ(lines[2], "Signature: none (" + FullHex() + ".minisig)");
    EXPECT_EQ(lines[3], "Device:   Block64 0f0d:0055, report length 65, sim0, serial SIM0, port 1-1");
    // Not a terminal: plain progress lines, the last one complete.
    EXPECT_THAT(lines[lines.size() - 2], HasSubstr("100%  257/257 reports"));
    EXPECT_EQ(lines.back(), "Download successful!");

    // --quiet drops the header and every progress line, leaving only the outcome.
    RunResult quiet = Run({"flash", FullHex(), "--simulate", "block64", "--quiet"});
    EXPECT_EQ(quiet.out, "Download successful!\n");
}

// One failing download case. name labels the test, options are appended after the flash command,
// and reason is a substring that must appear in stderr.
struct Fault {
    const char* name;
    std::vector<std::string> options;
    const char* reason;
};

// gtest uses this overload to print a Fault in failure messages, so only its name is shown.
void PrintTo(const Fault& c, std::ostream* out) { *out << c.name; }

class FlashFaultTest : public CliTest, public ::testing::WithParamInterface<Fault> {};

TEST_P(FlashFaultTest, AFailedDownloadSaysWhyAndExitsWith1) {
    const Fault& fault = GetParam();
    // The 200 ms write timeout bounds the stalled write, which is why the WriteStalls reason is
    // "200 ms".
    RunResult result = Run(Concat({"flash", FullHex(), "--write-timeout", "200"}, fault.options));
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("firmware-update: Download error! "));
    EXPECT_THAT(result.err, HasSubstr(fault.reason));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("successful")));
}

// Each simulated kind splits the same image into its own number of reports: 257 for block64, 2049
// for chunk8 and 512 for addressed32. A fault value N counts reports: write=100 fails report 100,
// while vanish=10 lets 10 reports through, so report 11 fails.
const Fault kFaults[] = {
    {"StartReportFails",
     {"--simulate", "block64", "--simulate-fault", "write=1"},
     "report 1 of 257"},
    {"WriteFails", {"--simulate", "chunk8", "--simulate-fault", "write=100"}, "report 100 of 2049"},
    {"DeviceVanishes",
     {"--simulate", "addressed32", "--simulate-fault", "vanish=10"},
     "report 11 of 512"},
    {"WriteStalls", {"--simulate", "addressed32b", "--simulate-fault", "stall=3"}, "200 ms"},
    {"ShortWrite", {"--simulate", "block64", "--simulate-fault", "short=2"}, "report 2 of 257"},
    {"ReportLengthTooSmall",
     {"--simulate", "addressed32", "--simulate-fault", "length=33"},
     "report length 33 is too small"},
};

// The instantiated tests are named after each fault, e.g.
// Faults/FlashFaultTest.AFailedDownloadSaysWhyAndExitsWith1/WriteFails.
INSTANTIATE_TEST_SUITE_P(Faults, FlashFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& test) { return std::string(test.param.name); });

// Only unsupported kinds are attached. MatchesRegex must match the whole of stderr, so the
// message, including its reason in parentheses, has to be the single line that stderr holds.
TEST_F(CliTest, NoSupportedDeviceExitsWith4) {
    RunResult none = Run({"flash", FullHex(), "--simulate", "keyboard", "--simulate", "mouse"});
    EXPECT_EQ(none.exitCode, 4);
    // One message: the dialog's words and why, on one line.
    EXPECT_THAT(none.err, testing::MatchesRegex("firmware-update: Can't open device! no supported "
                                                "device is attached \\(.*\\)\n"));
}

// The message names the kind, VID:PID and path of the device. Outside Windows it also points at
// the udev rules file and udevadm, and on every system it must never suggest root.
TEST_F(CliTest, ADeviceThatCannotBeOpenedIsNamedWithTheFix) {
    RunResult result =
        Run({"flash", FullHex(), "--simulate", "chunk8", "--simulate-fault", "noopen"});
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_THAT(result.err, HasSubstr("Can't open device!"));
    EXPECT_THAT(result.err, HasSubstr("Chunk8 device 1d79:0101 at sim0 cannot be opened: "));
#ifndef _WIN32
    EXPECT_THAT(result.err, HasSubstr("70-firmware-update.rules"));
    EXPECT_THAT(result.err, HasSubstr("udevadm"));
#endif
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("root")));
}

// The advice follows what the system said, whatever its language: the simulated system's
// words are given, its code is the fault's.
TEST_F(CliTest, TheAdviceForADeviceThatCannotBeOpenedFollowsTheCodeNotTheWords) {
    // After "noopen=" or "busy=" comes the text the simulated system reports. The advice is chosen
    // by the fault's code, so "busy=Permission denied" still gets the busy advice despite its
    // words.
    const struct {
        std::string fault;
        std::string words;
        std::string advice;
    } cases[] = {
#ifdef _WIN32
        {"noopen=Zugriff verweigert", "Zugriff verweigert", "Windows refused access"},
#else
        {"noopen=Keine Berechtigung", "Keine Berechtigung", "udevadm"},
#endif
        {"busy=Das Ger\xC3\xA4t oder die Ressource ist belegt",
         "Das Ger\xC3\xA4t oder die Ressource ist belegt", "Another program holds the device open"},
        {"busy=Permission denied", "Permission denied", "Another program holds the device open"},
    };
    // Each case expects the system's words quoted unchanged after the path, followed by the advice
    // for its code.
    for (const auto& each : cases) {
        const RunResult result =
            Run({"flash", FullHex(), "--simulate", "chunk8", "--simulate-fault", each.fault});
        EXPECT_EQ(result.exitCode, 4) << each.fault;
        EXPECT_THAT(result.err, HasSubstr("at sim0 cannot be opened: " + each.words));
        EXPECT_THAT(result.err, HasSubstr(each.advice)) << each.fault;
    }
}

// The two devices are alike, so only the path tells them apart. In JSON, "devices" lists just the
// one that was flashed.
TEST_F(CliTest, DeviceChoosesTheSecondOfTwoAlikeDevices) {
    RunResult result = Run({"flash", FullHex(), "--simulate", "block64", "--simulate", "block64",
                            "--device", "sim1", "--json"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const json document = ParseJson(result);
    ASSERT_EQ(document["devices"].size(), 1u);
    EXPECT_EQ(document["devices"][0]["path"], "sim1");
    EXPECT_EQ(document["devices"][0]["result"], "ok");

    // --device pointing at an unsupported interface fails with exit 4, and the message names that
    // interface's VID:PID. It does not fall back to the supported device at sim0.
    RunResult notOurs = Run({"flash", FullHex(), "--simulate", "block64", "--simulate", "keyboard",
                             "--device", "sim1"});
    EXPECT_EQ(notOurs.exitCode, 4);
    EXPECT_THAT(notOurs.err, HasSubstr("sim1 is 1234:0001, which is not a supported device"));
    // A path with no interface behind it is also exit 4.
    RunResult absent = Run({"flash", FullHex(), "--simulate", "block64", "--device", "sim5"});
    EXPECT_EQ(absent.exitCode, 4);
    EXPECT_THAT(absent.err, HasSubstr("no HID interface at sim5"));
}

// The "2:" prefix aims the fault at the third simulated device only. The keyboard at sim1 is
// skipped and left out of the count, so three devices are tried and two succeed. One failure makes
// the whole run exit 1.
TEST_F(CliTest, AllFlashesEveryDeviceAndFailsIfOneFails) {
    RunResult result =
        Run({"flash", FullHex(), "--all", "--simulate", "block64", "--simulate", "keyboard",
             "--simulate", "chunk8", "--simulate", "addressed32", "--simulate-fault", "2:write=7"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.out, HasSubstr("sim0: Block64 0f0d:0055: Download successful!"));
    EXPECT_THAT(result.out, HasSubstr("sim2: Chunk8 1d79:0101: Download error! report 7 of 2049"));
    EXPECT_THAT(result.out, HasSubstr("sim3: Addressed32 1d79:0102: Download successful!"));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("sim1:")));
    // The per-device outcomes go to stdout, and the summary goes to stderr.
    EXPECT_THAT(result.err, HasSubstr("2 of 3 devices flashed"));

    RunResult allGood =
        Run({"flash", FullHex(), "--all", "--simulate", "chunk8", "--simulate", "addressed32b"});
    EXPECT_EQ(allGood.exitCode, 0) << allGood.err;
}

// The fault targets sim1, a chunk8. vanish=5 lets five reports through, so reports_sent is 5 and
// the reason names report 6.
TEST_F(CliTest, JsonReportsEveryDeviceForScripts) {
    RunResult result = Run({"flash", FullHex(), "--all", "--json", "--simulate", "block64",
                            "--simulate", "chunk8", "--simulate-fault", "1:vanish=5"});
    EXPECT_EQ(result.exitCode, 1);
    const json document = ParseJson(result);
    EXPECT_EQ(document["file"], FullHex());
    EXPECT_EQ(document["checksum"], fmt::format("{:04X}", ImageChecksum(PatternImage())));
    EXPECT_EQ(document["result"], "error");
    ASSERT_EQ(document["devices"].size(), 2u);
    const json& good = document["devices"][0];
    EXPECT_EQ(good["path"], "sim0");
    EXPECT_EQ(good["kind"], "Block64");
    EXPECT_EQ(good["vid_pid"], "0f0d:0055");
    EXPECT_EQ(good["report_length"], 65);
    EXPECT_EQ(good["result"], "ok");
    // A successful device carries an empty reason and a null reason_code rather than leaving them
    // out. report_count is not a field at all.
    EXPECT_EQ(good["reason"], "");
    EXPECT_TRUE(good["duration_ms"].is_number_integer());
    const json& bad = document["devices"][1];
    EXPECT_EQ(bad["result"], "error");
    EXPECT_THAT(bad["reason"].get<std::string>(), HasSubstr("report 6 of 2049"));
    EXPECT_EQ(bad["reports_sent"], 5);
    EXPECT_EQ(bad["reports_total"], 2049);
    EXPECT_EQ(bad["reason_code"], "gone");
    EXPECT_TRUE(good["reason_code"].is_null());
    EXPECT_FALSE(good.contains("report_count"));

    // A device that cannot be opened still appears in "devices" as cannot_open. The top-level
    // result is no_device, matching exit 4.
    RunResult none =
        Run({"flash", FullHex(), "--json", "--simulate", "chunk8", "--simulate-fault", "noopen"});
    EXPECT_EQ(none.exitCode, 4);
    const json noDevice = ParseJson(none);
    EXPECT_EQ(noDevice["result"], "no_device");
    ASSERT_EQ(noDevice["devices"].size(), 1u);
    EXPECT_EQ(noDevice["devices"][0]["result"], "cannot_open");
    EXPECT_EQ(noDevice["devices"][0]["reason_code"], "permission_denied");
}

// Without --all, list shows only supported kinds: here two lines, with the keyboard at sim1 left
// out. A device that cannot be opened is also reported on stderr.
TEST_F(CliTest, ListShowsSupportedDevicesAndWithAllTheOthers) {
    const std::vector<std::string> devices{"--simulate", "block64", "--simulate",       "keyboard",
                                           "--simulate", "chunk8",  "--simulate-fault", "2:noopen"};
    RunResult ours = Run(Concat({"list"}, devices));
    EXPECT_EQ(ours.exitCode, 0);
    const std::vector<std::string> lines = Lines(ours.out);
    ASSERT_EQ(lines.size(), 2u) << ours.out;
    EXPECT_THAT(lines[0], HasSubstr("Block64       0f0d:0055  L=65     sim0  serial SIM0  port 1-1  "
                                    "can be opened"));
    EXPECT_THAT(lines[1], HasSubstr("Chunk8        1d79:0101  L=65     sim2  serial SIM2  port 1-3  "
                                    "cannot be opened: "));
    EXPECT_THAT(ours.err, HasSubstr("sim2 cannot be opened"));

    // --all --json adds the unsupported interface, with supported false and a null kind. Entries
    // keep their simulated order, so the indexes equal the sim numbers.
    RunResult all = Run(Concat({"list", "--all", "--json"}, devices));
    EXPECT_EQ(all.exitCode, 0);
    const json list = ParseJson(all);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]["path"], "sim1");
    EXPECT_EQ(list[1]["supported"], false);
    EXPECT_TRUE(list[1]["kind"].is_null());
    EXPECT_EQ(list[2]["kind"], "Chunk8");
    EXPECT_EQ(list[2]["open_error_code"], "permission_denied");
    EXPECT_TRUE(list[0]["open_error_code"].is_null());
    EXPECT_EQ(list[2]["can_open"], false);
    EXPECT_TRUE(list[2]["open_error"].is_string());
    EXPECT_EQ(list[2]["serial"], "SIM2");
    EXPECT_EQ(list[2]["port"], "1-3");

    // With no supported device, list prints nothing and exits 4, as flash does.
    RunResult keyboardOnly = Run({"list", "--simulate", "keyboard"});
    EXPECT_EQ(keyboardOnly.exitCode, 4);
    EXPECT_EQ(keyboardOnly.out, "");
}

// Units of one kind told apart by what survives a replug.
TEST_F(CliTest, SerialAndPortChooseAUnit) {
    // Three block64 units. sim0 has serial AB-1, sim1 and sim2 both have AB-2, and sim2 alone is
    // moved to port 3-1.4. The ports that are left default to 1-1 and 1-2.
    const std::vector<std::string> units{
        "--simulate", "block64", "--simulate", "block64", "--simulate", "block64",
        "--simulate-fault", "0:serial=AB-1", "--simulate-fault", "1:serial=AB-2",
        "--simulate-fault", "2:serial=AB-2", "--simulate-fault", "2:port=3-1.4", "--json"};
    struct Case {
        std::vector<std::string> selector;
        int exitCode;
        std::vector<std::string> flashed;  // paths, in order
    };
    // Selectors combine by intersection. AB-2 with port 1-2 leaves only sim1, AB-2 alone is
    // ambiguous (exit 2), and AB-1 with port 3-1.4 matches nothing (exit 4). Adding --all turns
    // ambiguity into flashing every match, in path order.
    const std::vector<Case> cases = {
        {{"--serial", "AB-1"}, 0, {"sim0"}},
        {{"--port", "3-1.4"}, 0, {"sim2"}},
        {{"--serial", "AB-2", "--port", "1-2"}, 0, {"sim1"}},
        {{"--serial", "AB-2", "--all"}, 0, {"sim1", "sim2"}},
        {{"--serial", "AB-2"}, 2, {}},  // two match: nothing is flashed
        {{"--serial", "AB-3"}, 4, {}},
        {{"--serial", "AB-1", "--port", "3-1.4"}, 4, {}},
    };
    for (const Case& c : cases) {
        const RunResult result = Run(Concat(Concat({"flash", FullHex()}, units), c.selector));
        // The selector words, joined by spaces, label each case's failure messages.
        const std::string name = fmt::format("{}", fmt::join(c.selector, " "));
        EXPECT_EQ(result.exitCode, c.exitCode) << name << "\n" << result.err;
        const json document = ParseJson(result);
        std::vector<std::string> flashed;
        // Every listed device must have succeeded. In the exit 2 and exit 4 cases the document
        // must list no device at all.
        for (const json& device : document["devices"]) {
            EXPECT_EQ(device["result"], "ok") << name;
            flashed.push_back(device["path"]);
        }
        EXPECT_EQ(flashed, c.flashed) << name;
    }
}

// When nothing matches, the error lists every device present with its serial and port, so the user
// can pick a valid value.
TEST_F(CliTest, SelectorThatMatchesNothingOrSeveralNamesThem) {
    const std::vector<std::string> two{"--simulate", "chunk8", "--simulate", "chunk8"};
    const RunResult none = Run(Concat({"flash", FullHex(), "--serial", "nope"}, two));
    EXPECT_EQ(none.exitCode, 4);
    EXPECT_THAT(none.err, HasSubstr("no supported device matches --serial nope; present:"));
    EXPECT_THAT(none.err, HasSubstr("Chunk8 1d79:0101 at sim1 (serial SIM1, port 1-2)"));

    // The port fault has no index, so it applies to both units, putting both at 1-1. This makes
    // the --port selector ambiguous, which gives exit 2.
    const RunResult both = Run(Concat({"flash", FullHex(), "--port", "1-1", "--simulate-fault",
                                       "port=1-1"}, two));
    EXPECT_EQ(both.exitCode, 2);
    EXPECT_THAT(both.err, HasSubstr("2 supported devices match --port 1-1; nothing was flashed"));
    EXPECT_THAT(both.err, HasSubstr("at sim0 (serial SIM0, port 1-1)"));
    EXPECT_THAT(both.err, HasSubstr("at sim1 (serial SIM1, port 1-1)"));
    EXPECT_THAT(both.out, ::testing::Not(HasSubstr("successful")));
}

// Bytes that are not valid UTF-8 are the Linux backend's test: a Windows command line cannot
// carry them.
TEST_F(CliTest, SerialWithBytesOutsideAsciiNeitherBreaksJsonNorTheTerminal) {
    // The serial holds bytes outside ASCII and an escape sequence. JSON must carry the exact
    // bytes, while the table writes each byte outside printable ASCII as \xHH, so the terminal
    // never receives the raw ESC.
    const std::vector<std::string> odd{"--simulate", "block64", "--simulate-fault",
                                       "serial=\xC3\xA9\x1B[2J"};
    const RunResult list = Run(Concat({"list", "--json"}, odd));
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(ParseJson(list)[0]["serial"], "\xC3\xA9\x1B[2J");
    const RunResult table = Run(Concat({"list"}, odd));
    EXPECT_THAT(table.out, HasSubstr("serial \\xC3\\xA9\\x1B[2J  port"));
}

// The system's own HID interfaces (under Wine: its virtual mouse and keyboard; on a build
// machine often none), with their identity fields, whatever the system gives for them.
TEST_F(CliTest, ListOfTheSystemsInterfacesCarriesTheIdentityFields) {
    // This uses the machine's real interfaces, not simulated ones. The exit code is 0 or 4
    // depending on whether a supported device is there, but the output must be a JSON array even
    // when it is empty.
    const RunResult result = Run({"list", "--all", "--json"});
    ASSERT_TRUE(result.exitCode == 0 || result.exitCode == 4) << result.err;
    const json list = ParseJson(result);
    ASSERT_TRUE(list.is_array());
    for (const json& entry : list) {
        EXPECT_TRUE(entry["serial"].is_string()) << entry.dump();
        EXPECT_TRUE(entry["port"].is_string()) << entry.dump();
        EXPECT_TRUE(entry["path"].is_string()) << entry.dump();
    }
}

// The leading slash is not taken for an option. The run fails as a file error (exit 3) naming the
// path, not as a missing FILE argument.
TEST_F(CliTest, FileNamesStartingWithASlashAreFilesOnEverySystem) {
    const RunResult result = Run({"flash", "/nonexistent/fw.hex", "--simulate", "block64"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_THAT(result.err, HasSubstr("/nonexistent/fw.hex"));
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("FILE is required")));
}

// stderr must be exactly these four traces, with nothing else from --verbose.
TEST_F(CliTest, VerboseShowsTheDeviceLayersTraces) {
    // An Addressed32B device is found last: the four rows before it each end their search.
    RunResult result = Run({"flash", FullHex(), "--simulate", "addressed32b", "--verbose"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err,
              "Request interface data error\nRequest interface data error\n"
              "Request interface data error\nRequest interface data error\n");
}

// A HEX file cut short (no end-of-file record, the last line a lone CR ends): every way of
// flashing refuses it before any device, naming the file and its last line; the file
// commands read it and warn.
TEST_F(CliTest, AFileWithoutItsEndRecordIsNeverFlashed) {
    // The first record ends in a lone CR, and the second line is cut off. The message therefore
    // counts two lines and quotes the last one.
    const std::string cut = File("cut.hex", ":0400100001020304E2\r:04002000");
    const std::string said = "cut.hex ends at line 2 (\":04002000\") without an end-of-file "
                             "record: it may be cut short";
    // Every flashing mode must refuse the file before touching a device. The --wait case would
    // otherwise wait out its 600 s arrival, and the --watch case must not create its log.
    const std::vector<std::vector<std::string>> flashes{
        {"flash", cut, "--simulate", "block64"},
        {"flash", cut, "--all", "--simulate", "block64", "--simulate", "chunk8"},
        {"flash", cut, "--wait", "--simulate", "block64", "--simulate-fault", "arrive=600000"},
        {"flash", cut, "--watch", "--count", "1", "--log", Path("units.csv"), "--simulate",
         "block64"}};
    for (const auto& flash : flashes) {
        const RunResult result = Run(flash);
        EXPECT_EQ(result.exitCode, 3) << flash[2];
        EXPECT_THAT(result.err, HasSubstr("Download error! "));
        EXPECT_THAT(result.err, HasSubstr(said + "; nothing was flashed")) << flash[2];
        EXPECT_THAT(result.out, Not(HasSubstr("successful"))) << flash[2];
    }
    EXPECT_FALSE(std::filesystem::exists(Path("units.csv")));
    // In JSON the refusal has its own result value, not no_device or error.
    const RunResult asJson = Run({"flash", cut, "--json", "--simulate", "block64"});
    EXPECT_EQ(ParseJson(asJson)["result"], "no_end_record");

    const RunResult info = Run({"info", cut});
    EXPECT_EQ(info.exitCode, 0);
    EXPECT_THAT(info.out, HasSubstr("line 2 (it has no end-of-file record: it may be cut short"));
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"checksum", cut}, {"convert", cut, Path("cut.bin")}}) {
        const RunResult result = Run(command);
        EXPECT_EQ(result.exitCode, 0) << command[0];
        // "cut.hex" is 7 characters, so the substr keeps only the directory part of the path, with
        // its trailing separator. The warning thus names the full path before the shared message.
        EXPECT_THAT(result.err, HasSubstr("warning: " + cut.substr(0, cut.size() - 7) + said))
            << command[0];
    }
}

TEST_F(CliTest, WaitFlashesADeviceThatAppearsAndGivesUpAtItsTimeout) {
    // The device arrives after 400 while the wait allows 20 s, so it is flashed after the waiting
    // message.
    RunResult late = Run({"flash", FullHex(), "--wait=20", "--simulate", "chunk8",
                          "--simulate-fault", "arrive=400"});
    EXPECT_EQ(late.exitCode, 0) << late.err;
    EXPECT_THAT(late.out, HasSubstr("Waiting for a supported device"));
    EXPECT_THAT(late.out, HasSubstr("Download successful!"));

    // Longer than a clock can count: forever, not a wait that has ended before it began.
    RunResult huge = Run({"flash", FullHex(), "--wait=1e300", "--simulate", "chunk8",
                          "--simulate-fault", "arrive=400"});
    EXPECT_EQ(huge.exitCode, 0) << huge.err;

    // While waiting, the selector ignores sim0, which is present from the start. It flashes sim1
    // once that device arrives with serial LATE.
    RunResult bySerial = Run({"flash", FullHex(), "--wait=20", "--serial", "LATE", "--simulate",
                              "chunk8", "--simulate", "chunk8", "--simulate-fault", "1:serial=LATE",
                              "--simulate-fault", "1:arrive=400", "--json"});
    EXPECT_EQ(bySerial.exitCode, 0) << bySerial.err;
    EXPECT_EQ(ParseJson(bySerial)["devices"][0]["path"], "sim1");

    // The device never arrives within 0.3 s, so the run gives up with exit 4, and the message
    // repeats the timeout.
    RunResult never = Run({"flash", FullHex(), "--wait=0.3", "--simulate", "chunk8",
                           "--simulate-fault", "arrive=600000"});
    EXPECT_EQ(never.exitCode, 4);
    EXPECT_THAT(never.err, HasSubstr("Can't open device!"));
    EXPECT_THAT(never.err, HasSubstr("within 0.3 s"));

    // --wait=0 checks once and reports no_device in JSON.
    RunResult neverJson = Run({"flash", FullHex(), "--wait=0", "--json", "--simulate", "chunk8",
                               "--simulate-fault", "arrive=600000"});
    EXPECT_EQ(neverJson.exitCode, 4);
    EXPECT_EQ(ParseJson(neverJson)["result"], "no_device");
}

// "--wait 0.3" is "--wait=0.3", and a bare --wait before the file still takes no value.
TEST_F(CliTest, WaitTakesItsSecondsAsTheNextWordToo) {
    RunResult apart = Run({"flash", FullHex(), "--wait", "0.3", "--simulate", "chunk8",
                           "--simulate-fault", "arrive=600000"});
    EXPECT_EQ(apart.exitCode, 4) << apart.err;
    EXPECT_THAT(apart.err, HasSubstr("within 0.3 s"));

    // A bare --wait followed by the file keeps the file as the file, so the wait has no limit and
    // the late device is flashed.
    RunResult before = Run({"flash", "--wait", FullHex(), "--simulate", "chunk8",
                            "--simulate-fault", "arrive=400"});
    EXPECT_EQ(before.exitCode, 0) << before.err;
    EXPECT_THAT(before.out, HasSubstr("Download successful!"));
}

TEST_F(CliTest, CtrlCStopsBetweenReportsAndSaysTheImageIsPartial) {
    // The fixture may be unable to deliver Ctrl-C to a child process on this platform, and then
    // the test is skipped.
    if (!InterruptsSupported()) GTEST_SKIP() << "no Ctrl-C for a child process here";
    RunOptions interrupt;
    // The fixture sends Ctrl-C once this text shows in the output. pace=2 slows the download so
    // the interrupt lands while reports are still being sent.
    interrupt.interruptWhen = " reports ";  // the first progress line: the download runs
    RunResult result =
        Run({"flash", FullHex(), "--simulate", "chunk8", "--simulate-fault", "pace=2"}, interrupt);
    ASSERT_TRUE(result.interruptSent) << result.out;
    // 130 is 128 plus SIGINT's number 2, the shell convention for a run ended by Ctrl-C.
    EXPECT_EQ(result.exitCode, 130) << result.err;
    EXPECT_THAT(result.err, HasSubstr("holds a partial image"));
    EXPECT_THAT(result.err, HasSubstr("must be flashed again"));
    EXPECT_THAT(result.out, ::testing::Not(HasSubstr("successful")));

    // Interrupting during the wait, before any device is found, is reported as nothing flashed
    // rather than as a partial image.
    RunOptions waiting;
    waiting.interruptWhen = "Waiting for";
    RunResult wait = Run(
        {"flash", FullHex(), "--wait", "--simulate", "chunk8", "--simulate-fault", "arrive=600000"},
        waiting);
    EXPECT_EQ(wait.exitCode, 130);
    EXPECT_THAT(wait.err, HasSubstr("nothing was flashed"));
}

}  // namespace
}  // namespace fwu::test
