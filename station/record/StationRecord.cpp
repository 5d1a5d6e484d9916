// The record at a station over libpq: a RecordWorker fed with each logged unit, with what the
// station knows beyond the log (the file's SHA-256 and signature, the tool and the host).
#include "StationRecord.h"

#include <optional>

#include "ConnInfo.h"
#include "FwuVersion.h"
#include "HostName.h"
#include "LogRows.h"
#include "RecordHistory.h"
#include "RecordWorker.h"
#include "TrustPolicy.h"

namespace fwu::station {

namespace {

std::optional<std::string> NullIfEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

RecordState StateOf(const record::WorkerState& worker) {
    return {worker.waiting, worker.sent, worker.answering, worker.lastError};
}

class WorkerSink : public RecordSink {
public:
    WorkerSink(const RecordSettings& settings, const SignatureCheck& signature,
               std::optional<std::string> sha256, std::vector<record::RecordRow> backlog)
        : signatureState(SignatureStateName(signature.state)),
          keyId(NullIfEmpty(signature.keyId)),
          signedVersion(NullIfEmpty(
              signature.state == SignatureState::kGood ? signature.claims.version : "")),
          fileSha256(std::move(sha256)),
          host(HostName()),
          history(settings.conninfo),
          worker(record::WorkerSettings{settings.conninfo}, std::move(backlog)) {}

    void Add(const UnitRecord& unit) override {
        record::RecordRow row = record::RowOf(unit);
        // A unit an earlier run left unfinished: what that run flashed, and with which tool,
        // is not this run's to say; its row holds what its note kept, as `record push` has it.
        if (!unit.unfinished) AddWhatThisRunKnows(row);
        worker.Add(std::move(row));
    }

    RecordState State() const override { return StateOf(worker.State()); }

    // Not asked while the worker finds the database down: every unit would wait out the
    // deadline for nothing.
    std::optional<std::vector<PastFlash>> OkFlashesOf(const std::string& serial) override {
        const record::WorkerState state = worker.State();
        if (!state.answering && !state.lastError.empty()) return std::nullopt;
        return history.OkFlashesOf(serial);
    }

    RecordState Finish(bool& leftRunning) override {
        const record::WorkerState state = worker.Stop(kRecordGrace);
        leftRunning = state.stillRunning;
        return StateOf(state);
    }

private:
    void AddWhatThisRunKnows(record::RecordRow& row) const {
        row.fileSha256 = fileSha256;
        row.signatureState = signatureState;
        row.keyId = keyId;
        row.signedVersion = signedVersion;
        row.toolVersion = FWU_VERSION;
        row.host = host;
    }

    const std::string signatureState;  // SignatureStateName: good, none, ...
    const std::optional<std::string> keyId;
    const std::optional<std::string> signedVersion;  // a good signature's version: word
    const std::optional<std::string> fileSha256;
    const std::string host;
    record::RecordHistory history;
    record::RecordWorker worker;  // last, so that it is stopped first
};

// The log's rows from earlier runs; false for a log begun without the record_id column.
bool ReadBacklog(const RecordSettings& settings, std::vector<record::RecordRow>& backlog) {
    std::error_code ignored;
    if (!std::filesystem::exists(settings.logPath, ignored)) return true;
    record::LogRead read;
    std::string error;
    if (!record::ReadLogRows(settings.logPath, settings.stationName, read, error)) return true;
    if (!read.hasRecordId && !read.rows.empty()) return false;
    backlog = std::move(read.rows);
    return true;
}

}  // namespace

RecordOpening OpenStationRecord(const RecordSettings& settings, const CDownloader& loaded) {
    RecordOpening opening;
    if (settings.conninfo.empty()) return opening;
    if (settings.logPath.empty()) {
        opening.refusal = RecordRefusal::kNoLog;
        return opening;
    }
    if (const auto check = record::CheckConnInfo(settings.conninfo);
        check != record::ConnInfoCheck::kOk) {
        opening.refusal = RecordRefusal::kConnInfo;
        opening.problem = record::ConnInfoAdvice(check);
        return opening;
    }
    std::vector<record::RecordRow> backlog;
    if (!ReadBacklog(settings, backlog)) {
        opening.refusal = RecordRefusal::kOlderLog;
        return opening;
    }
    opening.record = std::make_unique<WorkerSink>(settings, loaded.GetSignatureCheck(),
                                                  loaded.GetFileSha256(), std::move(backlog));
    return opening;
}

}  // namespace fwu::station
