// The functions the page calls. One session for the page's life: the transport over the
// chosen device and the downloader with the image. Strings returned stay valid until the
// next call of the same function; JavaScript copies them at once.
//
// fwu_download suspends while the browser writes (Asyncify), so JavaScript calls it with
// ccall's {async: true} and awaits the promise; the others return at once and may also be
// called while a download is suspended (the progress timer reads fwu_progress).
#include <emscripten.h>

#include <chrono>
#include <string>
#include <vector>

#include "DeviceKinds.h"
#include "FirmwareClaims.h"
#include "Downloader.h"
#include "LoadReportText.h"
#include "OutputReportLength.h"
#include "SignatureMessages.h"
#include "TrustPolicy.h"
#include "TrustSources.h"
#include "WebDownload.h"
#include "WebHidTransport.h"

namespace {

using namespace fwu;
using namespace fwu::web;

struct Session {
    WebHidTransport transport;
    CDownloader downloader{transport};
    std::string loadedName;  // the file of the last successful load
    std::string keyProblems;  // why signatures are required without a key, one a line
    std::string keysNote;     // what the page says of its keys
    bool downloading = false;
};

Session& TheSession() {
    static Session session;
    return session;
}

const char* Keep(std::string& slot, std::string text) {
    slot = std::move(text);
    return slot.c_str();
}

// What the page says of its keys under the checksum: whose files it flashes, and each source
// that made signatures required without a key.
std::string KeysNote(const TrustSetup& setup) {
    std::string note;
    const std::size_t count = setup.policy.keys.size();
    if (count == 1) note = "Only files signed by the trusted key are flashed.";
    if (count > 1) note = "Only files signed by one of " + std::to_string(count) + " trusted keys are flashed.";
    for (const std::string& warning : setup.warnings) {
        note += (note.empty() ? "" : " ") + TrustWarningText(warning) + ".";
    }
    return note;
}

int SetPageKeys(FetchedKeys fetched, const char* source) {
    Session& session = TheSession();
    TrustSources sources;
    sources.pageKeys = std::move(fetched);
    sources.pageKeysName = source;
    TrustSetup setup = AssembleTrustPolicy(sources);
    session.keyProblems.clear();
    for (const std::string& warning : setup.warnings) session.keyProblems += warning + "\n";
    session.keysNote = KeysNote(setup);
    const int count = static_cast<int>(setup.policy.keys.size());
    session.downloader.SetTrustPolicy(std::move(setup.policy));
    return count;
}

}  // namespace

extern "C" {

// The page's trusted keys as the fetch of its trusted-keys.txt gave them: the HTTP `status`
// (0 when the fetch got no answer, `error` saying why) and, for 200, the body `text`
// (minisign public keys, each as its two lines). Only 404 leaves signatures optional: a
// failed fetch, any other status, or a key that is no key make them required, and
// fwu_key_problems names why. Replaces the keys given before; with at least one, every later
// load needs a good signature by one of them. Returns how many keys were taken.
EMSCRIPTEN_KEEPALIVE int fwu_set_fetched_keys(int status, const char* text, const char* error) {
    return SetPageKeys({status, text ? text : "", error ? error : ""}, "trusted-keys.txt");
}

// The keys of `text`, as though the page's fetch of `source` answered 200 with it.
EMSCRIPTEN_KEEPALIVE int fwu_set_trusted_keys(const char* text, const char* source) {
    return SetPageKeys({200, text, ""}, source);
}

// Each source that made signatures required without a key, one a line
// ("trusted-keys.txt: the server answered 500"), and the note the page shows of its keys
// ("Only files signed by the trusted key are flashed.", or each such source's warning).
EMSCRIPTEN_KEEPALIVE const char* fwu_key_problems() { return TheSession().keyProblems.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* fwu_keys_note() { return TheSession().keysNote.c_str(); }

// Whether the page offers its catalogue of releases (firmware/ beside it): only with at least
// one trusted key, so that every release offered is checked against a maker's key.
EMSCRIPTEN_KEEPALIVE int fwu_catalogue_offered() {
    return TheSession().downloader.GetTrustPolicy().keys.empty() ? 0 : 1;
}

// Loads a file of the module's file system (raw when its name ends in .bin) with its minisign
// signature `signature` (a file of the module's file system, or empty when the user gave
// none). The image and the signature's verdict change only when the load succeeds. 1 on
// success, 0 on failure (see fwu_file_message); -1 while a download runs, which must go on
// with the image it started with.
EMSCRIPTEN_KEEPALIVE int fwu_load_file(const char* name, const char* signature) {
    Session& session = TheSession();
    if (session.downloading) return -1;
    const std::string path = name;
    const std::string signaturePath = signature ? signature : "";
    CDownloader& downloader = session.downloader;
    bool ok = false;
    if (signaturePath.empty()) {
        ok = IsRawFileName(path) ? downloader.LoadBinFile(path) : downloader.LoadHexFile(path);
    } else {
        ok = IsRawFileName(path) ? downloader.LoadBinFile(path, signaturePath)
                                 : downloader.LoadHexFile(path, signaturePath);
    }
    if (ok) session.loadedName = path;
    return ok ? 1 : 0;
}

// As fwu_load_file, for a release of the page's catalogue: its load needs a good signature by
// a trusted key whatever the policy, so that a release is never flashed unchecked.
EMSCRIPTEN_KEEPALIVE int fwu_load_release(const char* name, const char* signature) {
    if (TheSession().downloading) return -1;
    CDownloader& downloader = TheSession().downloader;
    TrustPolicy page = downloader.GetTrustPolicy();
    TrustPolicy release = page;
    release.requireSignature = true;
    downloader.SetTrustPolicy(std::move(release));
    const int result = fwu_load_file(name, signature);
    downloader.SetTrustPolicy(std::move(page));
    return result;
}

// The loaded file's signature: its state ("none", "good", "bad", "unknown_key",
// "unreadable"), whether the trust policy refuses the file, the line info shows
// ("Signature: good, key ...\n"), and the fields of a good one.
EMSCRIPTEN_KEEPALIVE const char* fwu_signature_state() {
    static std::string text;
    return Keep(text, std::string(SignatureStateName(TheSession().downloader.GetSignatureCheck().state)));
}
EMSCRIPTEN_KEEPALIVE int fwu_signature_refused() {
    return TheSession().downloader.GetSignatureCheck().Refused() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE const char* fwu_signature_line() {
    static std::string text;
    return Keep(text, SignatureLine(TheSession().downloader.GetSignatureCheck()));
}
// `field`: "key_id", "key_comment", "version" or "for"; empty unless the signature is good.
EMSCRIPTEN_KEEPALIVE const char* fwu_signature_field(const char* field) {
    static std::string text;
    const SignatureCheck& check = TheSession().downloader.GetSignatureCheck();
    const std::string_view name = field;
    if (check.state != SignatureState::kGood) return Keep(text, {});
    if (name == "key_id") return Keep(text, check.keyId);
    if (name == "key_comment") return Keep(text, check.keyComment);
    if (name == "version") return Keep(text, check.claims.version);
    if (name == "for") return Keep(text, check.claims.DevicesText());
    return Keep(text, {});
}

// Why the last load failed ("firmware.hex:12: record too short for its byte count").
EMSCRIPTEN_KEEPALIVE const char* fwu_file_message() {
    return TheSession().downloader.GetFileReport().message.c_str();
}

// The reader's account of the last load with its Signature: line, as the command-line
// tool's `info` gives it; empty after a failed load.
EMSCRIPTEN_KEEPALIVE const char* fwu_load_report() {
    static std::string text;
    Session& session = TheSession();
    const FileReport& report = session.downloader.GetFileReport();
    if (!report.ok()) return Keep(text, {});
    return Keep(text, LoadReportText(session.loadedName, session.loadedName,
                                        IsRawFileName(session.loadedName), report,
                                        session.downloader.GetChecksum()) +
                          SignatureLine(session.downloader.GetSignatureCheck()));
}

EMSCRIPTEN_KEEPALIVE int fwu_checksum() { return TheSession().downloader.GetChecksum(); }
EMSCRIPTEN_KEEPALIVE int fwu_file_loaded() { return TheSession().downloader.IsFileLoaded(); }

// The device kind table, for the browser's device chooser: row i as vendor << 16 | product.
EMSCRIPTEN_KEEPALIVE int fwu_kind_table_size() {
    return static_cast<int>(kDeviceKindTable.size());
}
EMSCRIPTEN_KEEPALIVE int fwu_kind_table_row(int row) {
    if (row < 0 || row >= fwu_kind_table_size()) return 0;
    const DeviceKindRow& entry = kDeviceKindTable[static_cast<std::size_t>(row)];
    return entry.vendorId << 16 | entry.productId;
}

// "Addressed32 device 1D79:0102".
EMSCRIPTEN_KEEPALIVE const char* fwu_device_text(int vendorId, int productId) {
    static std::string text;
    return Keep(text, DeviceText(static_cast<std::uint16_t>(vendorId),
                                 static_cast<std::uint16_t>(productId)));
}

// `items` holds `count` triples (report ID, report size, report count), one per output
// report item of the device's collections.
EMSCRIPTEN_KEEPALIVE int fwu_output_report_length(const int* items, int count) {
    std::vector<OutputReportItem> list;
    for (int i = 0; i < count; ++i) list.push_back({items[3 * i], items[3 * i + 1], items[3 * i + 2]});
    return LongestOutputReportLength(list);
}

// Whether a release whose signed trusted comment says `for:<devices>` may go into the device
// (the page's firmware/index.json carries the word's value; empty: no for: word, any device).
// Only to choose what to offer: the download checks the release's own signature.
EMSCRIPTEN_KEEPALIVE int fwu_release_allows(const char* devices, int vendorId, int productId) {
    const std::string_view text = devices;
    const FirmwareClaims claims = ParseTrustedComment(text.empty() ? std::string() : "for:" + std::string(text));
    DeviceIdentity device;
    device.vendorId = static_cast<std::uint16_t>(vendorId);
    device.productId = static_cast<std::uint16_t>(productId);
    device.kind = KindOf(device.vendorId, device.productId);
    return claims.Allows(device) ? 1 : 0;
}

// The device the user chose in the browser (its IDs and output report length); the next
// download goes to it.
EMSCRIPTEN_KEEPALIVE void fwu_choose_device(int vendorId, int productId, int reportLength) {
    TheSession().transport.Choose({static_cast<std::uint16_t>(vendorId),
                                   static_cast<std::uint16_t>(productId),
                                   static_cast<std::uint16_t>(reportLength), {}});
}

// The chosen device was unplugged: the next download finds none until another is chosen.
EMSCRIPTEN_KEEPALIVE void fwu_forget_device() { TheSession().transport.Forget(); }

// Runs one download and tells its outcome to the page's view. Returns 1 when every report
// was written, 0 otherwise, -1 (nothing done) while another download runs.
EMSCRIPTEN_KEEPALIVE int fwu_download() {
    Session& session = TheSession();
    if (session.downloading) return -1;
    session.downloading = true;
    const DownloadOutcome outcome = RunWebDownload(session.downloader, session.transport);
    session.downloading = false;
    return outcome.code == DownloadCode::kSent ? 1 : 0;
}

// How long one report may take before the download fails (5,000 ms unless set).
EMSCRIPTEN_KEEPALIVE void fwu_set_write_timeout(int milliseconds) {
    TheSession().downloader.SetWriteTimeout(std::chrono::milliseconds(milliseconds));
}

EMSCRIPTEN_KEEPALIVE int fwu_progress() { return TheSession().downloader.GetProgress(); }
EMSCRIPTEN_KEEPALIVE int fwu_reports_sent() { return TheSession().downloader.GetReportsSent(); }

}  // extern "C"
