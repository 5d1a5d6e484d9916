// flash --watch --record over libpq: the record worker beside the station.
#include <chrono>

#include <fmt/core.h>

#include "ExitCode.h"
#include "FileDigest.h"
#include "FwuVersion.h"
#include "ImageFile.h"
#include "LogRows.h"
#include "Messages.h"
#include "Platform.h"
#include "RecordCommand.h"
#include "RecordWorker.h"
#include "TrustPolicy.h"

namespace fwu::cli {

namespace {

// This is how long Finish gives the worker to send its rows before Stop returns.
constexpr std::chrono::seconds kStopGrace{5};

// An empty text becomes no value, so the row carries an absent field rather than an empty string.
std::optional<std::string> NullIfEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

// The file and signature facts are gathered once, when the record is made. Each Add completes the
// log's row with them and queues it on the worker, and Finish stops the worker and reports the
// rows that are left.
class WorkerRecord : public StationRecord {
public:
    WorkerRecord(const FlashOptions& options, const SignatureCheck& signature,
                 std::vector<record::RecordRow> backlog)
        : logPath(options.logPath),
          signatureState(SignatureStateName(signature.state)),
          keyId(NullIfEmpty(signature.keyId)),
          signedVersion(NullIfEmpty(signature.state == SignatureState::kGood
                                        ? signature.claims.version
                                        : std::string())),
          fileSha256(record::FileSha256(PathFromUtf8(options.file.file))),
          host(HostName()),
          worker(record::WorkerSettings{options.recordConnInfo}, std::move(backlog)) {}

    // With what the station knows of the file and itself, which the log does not hold.
    void Add(const station::UnitRecord& unit) override {
        // RowOf gives only what the unit record holds; the fields below are the same for every
        // unit of this run.
        record::RecordRow row = record::RowOf(unit);
        row.fileSha256 = fileSha256;
        row.signatureState = signatureState;
        row.keyId = keyId;
        row.signedVersion = signedVersion;
        row.toolVersion = FWU_VERSION;
        row.host = host;
        worker.Add(std::move(row));
    }

    bool Finish() override {
        // Stop waits at most kStopGrace. The return value tells whether the worker is still
        // running afterwards, whatever the counts are.
        const record::WorkerState state = worker.Stop(kStopGrace);
        if (state.waiting == 0) {
            PrintError("record: every row of the log is in the database ({} sent now)",
                       state.sent);
            return state.stillRunning;
        }
        PrintError("record: {} rows wait in the log {} ({}); they go at the next start, or with "
                   "firmware-update record push",
                   state.waiting, logPath,
                   state.lastError.empty() ? "the database did not take them in time"
                                           : "the database: " + state.lastError);
        return state.stillRunning;
    }

private:
    const std::string logPath;
    const std::string signatureState;  // SignatureStateName: good, none, ...
    const std::optional<std::string> keyId;
    const std::optional<std::string> signedVersion;  // a good signature's version: word
    const std::optional<std::string> fileSha256;
    const std::string host;
    record::RecordWorker worker;  // last, so that it is stopped first
};

// The log's rows from earlier runs; kExitUsage for a log without the record_id column.
int ReadBacklog(const FlashOptions& options, const std::string& stationName,
                std::vector<record::RecordRow>& backlog) {
    // A log that does not exist yet has no backlog and is accepted.
    const std::filesystem::path path = PathFromUtf8(options.logPath);
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) return kExitOk;
    record::LogRead read;
    std::string error;
    // A log that cannot be read is the station's to refuse, in its own words.
    if (!record::ReadLogRows(path, stationName, read, error)) return kExitOk;
    // Only a log with rows but no record_id column is refused; an empty log of the older layout is
    // accepted.
    if (!read.hasRecordId && !read.rows.empty()) {
        PrintError("--record: the log {} was begun before the station and record_id columns, "
                   "so its rows cannot be sent as they are logged",
                   options.logPath);
        PrintAdvice("Start a new log (--log NEW.csv), and bring this one in with\n"
                    "  firmware-update record push --log " + options.logPath +
                    " --record CONNINFO\n");
        return kExitUsage;
    }
    backlog = std::move(read.rows);
    return kExitOk;
}

}  // namespace

// Without a CONNINFO, this returns kExitOk and leaves `record` as it was. Otherwise the CONNINFO
// is checked, then the backlog is read, then the worker is built. The downloader must already hold
// the loaded file, since its signature check is read here.
int OpenStationRecord(const FlashOptions& options, const std::string& stationName,
                      const CDownloader& loaded, std::unique_ptr<StationRecord>& record) {
    if (options.recordConnInfo.empty()) return kExitOk;
    if (const int exit = CheckedConnInfo(options.recordConnInfo); exit != kExitOk) return exit;
    std::vector<record::RecordRow> backlog;
    if (const int exit = ReadBacklog(options, stationName, backlog); exit != kExitOk) return exit;
    record = std::make_unique<WorkerRecord>(options, loaded.GetSignatureCheck(), std::move(backlog));
    return kExitOk;
}

}  // namespace fwu::cli
