// The updater dialog's file commands: what they ask the file dialog, what the fields show,
// and what a failed open or save tells.
#include <fstream>
#include <iterator>

#include "Text.h"
#include "UpdaterDlgFixture.h"

namespace fwu::test {
namespace {

// Description and pattern pairs separated by '|' and ended by "||". These must equal, character
// for character, what the dialog passes to the chooser.
constexpr const wchar_t* kHexFilter = L"Firmware Update File (*.hex)|*.hex|All files (*.*)|*.*||";
constexpr const wchar_t* kBinFilter =
    L"TQ415 Firmware Update File (*.bin)|*.bin|All files (*.*)|*.*||";

// Reads the whole file as raw bytes. A file that cannot be opened yields an empty string.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// %.4X pads to at least four uppercase hex digits, so 6 becomes "0006". The 8-wide buffer leaves
// room for the terminator. Brace initialisation rejects a narrowing conversion from the checksum
// type.
std::wstring ChecksumOf(const Image& image) {
    wchar_t text[8];
    std::swprintf(text, 8, L"%.4X", unsigned{ImageChecksum(image)});
    return text;
}

// The image the tests expect after loading kFourDataBytes: every byte kHexFill except the first
// four, which are 1, 2, 3 and 4.
Image FourDataBytesImage() {
    Image image;
    image.fill(kHexFill);
    image[0] = 1;
    image[1] = 2;
    image[2] = 3;
    image[3] = 4;
    return image;
}

TEST_F(UpdaterDlgTest, OpenHexShowsThePathAndChecksumAndAsksForHexFiles) {
    Start();
    const auto first = OpenHex(L"empty.hex", kEndOfFileOnly);
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), first.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), L"C000");

    const auto second = OpenHex(L"data.hex", kFourDataBytes);
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), second.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), ChecksumOf(FourDataBytesImage()));

    const auto requests = chooser.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].owner, Dialog().Window());
    EXPECT_EQ(requests[0].request.defaultExtension, L"hex");
    EXPECT_EQ(requests[0].request.filter, kHexFilter);
    EXPECT_EQ(requests[0].request.flags, DWORD{OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT});
    EXPECT_EQ(requests[0].request.initialName, L"");
    // The second open starts at the previous file, so the dialog remembers the last path chosen.
    EXPECT_EQ(requests[1].request.initialName, first.wstring());  // the last file chosen
}

// A nullopt answer stands for the user cancelling. Nothing changes and no message box opens.
TEST_F(UpdaterDlgTest, CancelledOpenChangesNothing) {
    Start();
    const auto path = OpenHex(L"empty.hex", kEndOfFileOnly);
    chooser.Answer(std::nullopt);
    Dialog().Click(IDC_OPEN_FILE);
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), path.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), L"C000");
    EXPECT_FALSE(Dialog().HasOwnedWindows());
}

TEST_F(UpdaterDlgTest, OpenRawShowsThePathAndChecksumAndAsksForBinFiles) {
    Start();
    // Three bytes are far fewer than an image, yet the raw open still accepts the file.
    const auto path = scratch.Write(L"short.bin", std::string("\x01\x02\x03", 3));
    ChooseAndClick(path, IDC_OPEN_BIN_FILE);
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), path.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), L"0006");  // the rest of the image is 0x00
    const auto requests = chooser.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request.defaultExtension, L"bin");
    EXPECT_EQ(requests[0].request.filter, kBinFilter);
    EXPECT_EQ(requests[0].request.flags, DWORD{OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT});
}

TEST_F(UpdaterDlgTest, SaveWritesTheImageAndShowsTheSavedFile) {
    Start();
    OpenHex(L"data.hex", kFourDataBytes);
    const auto target = scratch.Path() / L"saved.bin";
    ChooseAndClick(target, IDC_SAVE_AS_FILE);
    EXPECT_EQ(ReadFile(target), AsBytes(FourDataBytesImage()));
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), target.wstring());
    // After a save, the fields name the new file, but the checksum stays the loaded image's.
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), ChecksumOf(FourDataBytesImage()));
    EXPECT_EQ(chooser.Requests().back().request.filter, kBinFilter);
}

// These names hold Cyrillic and CJK characters, which no single-byte code page can hold. Both
// reading and writing must therefore go through wide paths.
TEST_F(UpdaterDlgTest, PathsOutsideTheSystemCodePageOpenAndSave) {
    Start();
    const auto opened = OpenHex(L"\u043f\u0440\u043e\u0448\u0438\u0432\u043a\u0430-\u56fa\u4ef6.hex",
                                kFourDataBytes);
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), opened.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), ChecksumOf(FourDataBytesImage()));
    const auto saved = scratch.Path() / L"\u043e\u0431\u0440\u0430\u0437-\u6620\u50cf.bin";
    ChooseAndClick(saved, IDC_SAVE_AS_FILE);
    EXPECT_EQ(ReadFile(saved), AsBytes(FourDataBytesImage()));
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), saved.wstring());
}

// One failing-open case. button selects the hex or the raw open command.
struct FailedOpen {
    const char* name;
    int button;
    const wchar_t* file;
    const char* contents;  // nullptr: the file does not exist
};

// Test names show the case's name, not its bytes.
void PrintTo(const FailedOpen& failure, std::ostream* out) { *out << failure.name; }

class FailedOpenTest : public UpdaterDlgTest, public ::testing::WithParamInterface<FailedOpen> {};

// The box names the file and the reason, and the fields still describe the image that is
// loaded (and that Download would send).
TEST_P(FailedOpenTest, IsToldAndLeavesTheFieldsDescribingTheLoadedImage) {
    Start();
    const auto loaded = OpenHex(L"data.hex", kFourDataBytes);
    const FailedOpen& c = GetParam();
    // A case with no contents writes nothing, so the chosen path is missing.
    const auto path = c.contents ? scratch.Write(c.file, c.contents) : scratch.Path() / c.file;
    // A separate downloader loads the same file to get the expected failure message. The assert
    // guards that each case really fails.
    CDownloader probe(sim);
    const bool hex = c.button == IDC_OPEN_FILE;
    ASSERT_FALSE(hex ? probe.LoadHexFile(path) : probe.LoadBinFile(path));

    chooser.Answer(path);
    // Posted, because the handler opens a modal error box that a sent click would wait on.
    // AnswerMessageBox then reads the box and presses OK on it.
    Dialog().PostClick(c.button);
    const std::wstring text = Dialog().AnswerMessageBox();
    EXPECT_NE(text.find(ui::Widen(probe.GetFileReport().message)), std::wstring::npos) << text;
    EXPECT_NE(text.find(path.wstring()), std::wstring::npos) << text;
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), loaded.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), ChecksumOf(FourDataBytesImage()));
}

// Each hex case fails at a different stage of reading, and each raw case is a missing file.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedOpenTest,
    ::testing::Values(FailedOpen{"MissingHex", IDC_OPEN_FILE, L"gone.hex", nullptr},
                      FailedOpen{"NotHex", IDC_OPEN_FILE, L"notes.hex", "just some text\n"},
                      FailedOpen{"RecordTooShort", IDC_OPEN_FILE, L"cut.hex",
                                 ":1000000001020304\n"},
                      FailedOpen{"CutBeforeEnd", IDC_OPEN_FILE, L"cut2.hex",
                                 ":0400000001020304F2\n:10000000010203\n"},
                      FailedOpen{"MissingRaw", IDC_OPEN_BIN_FILE, L"gone.bin", nullptr}));

TEST_F(UpdaterDlgTest, FailedSaveIsToldAndChangesNoField) {
    Start();
    const auto loaded = OpenHex(L"data.hex", kFourDataBytes);
    // The parent folder does not exist, so the write must fail and leave no file behind.
    const auto target = scratch.Path() / L"no such folder" / L"saved.bin";
    chooser.Answer(target);
    // Posted for the same reason as a failed open: the error box is modal on the dialog's thread.
    Dialog().PostClick(IDC_SAVE_AS_FILE);
    const std::wstring text = Dialog().AnswerMessageBox();
    EXPECT_NE(text.find(L"could not be saved"), std::wstring::npos) << text;
    EXPECT_NE(text.find(target.wstring()), std::wstring::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(Dialog().Text(IDC_FILE_NAME), loaded.wstring());
    EXPECT_EQ(Dialog().Text(IDC_CHECKSUM), ChecksumOf(FourDataBytesImage()));
}

}  // namespace
}  // namespace fwu::test
