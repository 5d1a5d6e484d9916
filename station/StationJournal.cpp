/*
 * Keeps the journal as one JSON note per started unit, in a folder beside the log that a
 * DurableFile lock holds while it is open. Note writes a unit's note, and Remove deletes it once
 * the unit's row is in the log. Leftovers reads what an earlier run left and drops notes that do
 * not read. Recover turns each leftover whose record_id the log lacks into an unfinished row, then
 * removes the note. Note, Leftovers and Recover use the folder and log path that Open sets, so
 * Open comes first; RecoverUnfinishedOf runs the same recovery without a station.
 */
#include "StationJournal.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "DeviceKinds.h"
#include "DurableFile.h"
#include "RecordId.h"

namespace fwu::station {

namespace {

using nlohmann::json;

// Only files with this extension count as notes; Leftovers leaves the lock file and anything else
// in the folder alone.
constexpr const char* kNoteExtension = ".json";

// The unit's texts are whatever bytes it gave (a serial number need not be UTF-8, which JSON
// strings must be): each is kept as the hexadecimal digits of its bytes.
std::string NoteHex(const std::string& bytes) {
    std::string digits;
    // Each byte becomes two lowercase digits. The byte is read as unsigned so that it is not
    // sign-extended: "A\xE9" gives "41e9".
    for (const char c : bytes) digits += fmt::format("{:02x}", static_cast<unsigned char>(c));
    return digits;
}

bool NoteBytes(const json& field, std::string& bytes) {
    // get throws json::exception for a field that is not a string, and ReadNote's catch then
    // refuses the whole note.
    const std::string digits = field.get<std::string>();
    // An odd number of digits cannot be whole bytes.
    if (digits.size() % 2 != 0) return false;
    bytes.clear();
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        unsigned value = 0;
        // Parses exactly two characters. A non-hex first digit fails; a valid digit followed by a
        // bad one stops early, which the end check catches, so "4g" is refused.
        const auto [end, failure] =
            std::from_chars(digits.data() + i, digits.data() + i + 2, value, 16);
        if (failure != std::errc() || end != digits.data() + i + 2) return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

json NoteJson(const UnitNote& note) {
    const DeviceIdentity& device = note.device;
    // started is kept in whole seconds since the epoch, so a recovered row's time loses its
    // sub-second part.
    return {{"record_id", note.recordId},
            {"started", std::chrono::duration_cast<std::chrono::seconds>(
                            note.started.time_since_epoch()).count()},
            {"file", NoteHex(note.file)},
            {"checksum", NoteHex(note.checksum)},
            {"station", NoteHex(note.station)},
            {"path", NoteHex(device.path)},
            {"port", NoteHex(device.usbPort)},
            {"serial", NoteHex(device.serialNumber)},
            {"kind", device.kind ? std::string(KindName(*device.kind)) : std::string()}};
}

// False for a note that is cut short or not one of ours.
bool ReadNote(const std::filesystem::path& path, UnitNote& note) {
    std::ifstream in(path, std::ios::binary);
    // With exceptions off, text that is not JSON, such as a note torn mid-write, parses to a
    // discarded value that is not an object.
    const json parsed = json::parse(in, nullptr, false);
    if (!parsed.is_object()) return false;
    try {
        // at throws on a missing key and get on a wrong type; both land in the catch below.
        note.recordId = parsed.at("record_id").get<std::string>();
        note.started = std::chrono::system_clock::time_point(
            std::chrono::seconds(parsed.at("started").get<std::int64_t>()));
        note.device.kind = ParseKindName(parsed.at("kind").get<std::string>());
        if (!NoteBytes(parsed.at("file"), note.file) ||
            !NoteBytes(parsed.at("checksum"), note.checksum) ||
            !NoteBytes(parsed.at("station"), note.station) ||
            !NoteBytes(parsed.at("path"), note.device.path) ||
            !NoteBytes(parsed.at("port"), note.device.usbPort) ||
            !NoteBytes(parsed.at("serial"), note.device.serialNumber)) {
            return false;
        }
    } catch (const json::exception&) {
        return false;
    }
    // The note must also sit in the file named after its own record_id; any other note is refused,
    // and Leftovers removes it.
    return IsRecordId(note.recordId) && path.stem().string() == note.recordId;
}

// Read only when notes are left over, which is rare: a record_id is in no other field.
bool LogHolds(const std::filesystem::path& logPath, const std::string& recordId) {
    std::ifstream in(logPath, std::ios::binary);
    // The whole log is read and searched as plain text. A log that cannot be opened reads as empty
    // and so holds no record_id.
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return text.find(recordId) != std::string::npos;
}

}  // namespace

std::filesystem::path JournalPathOf(const std::filesystem::path& logPath) {
    std::filesystem::path journal = logPath;
    // += extends the last path component as text, so no separator is inserted.
    journal += ".journal";
    return journal;
}

UnitRecord UnfinishedRecord(const UnitNote& note) {
    UnitRecord record;
    // The note's start is the only time it holds, so it stands in for the finish.
    record.finished = note.started;
    record.file = note.file;
    record.checksum = note.checksum;
    record.outcome.device = note.device;
    record.outcome.reason = kUnfinishedReason;
    record.station = note.station;
    record.recordId = note.recordId;
    record.unfinished = true;
    return record;
}

JournalOpen StationJournal::Open(const std::filesystem::path& logPath_, std::string& error) {
    logPath = logPath_;
    folder = JournalPathOf(logPath);
    std::error_code failure;
    // An existing folder is no error. Anything else under that name is caught by the error code or
    // by the is_directory check, which reuses the same error code.
    std::filesystem::create_directory(folder, failure);
    if (failure || !std::filesystem::is_directory(folder, failure)) {
        error = "the journal " + folder.string() + ": " +
                (failure ? failure.message() : "it is not a folder");
        return JournalOpen::kFailed;
    }
    lock = std::make_unique<DurableFile>(folder / "lock");
    // A lock file that neither opens nor is in use is a failure of the folder itself. One that is
    // in use, or that opens but cannot be locked, means another holder and gives kHeld.
    if (!lock->IsOpen() && !lock->InUse()) {
        error = "the journal " + folder.string() + ": " + lock->Error();
        return JournalOpen::kFailed;
    }
    if (lock->InUse() || !lock->TryLock()) {
        error = "another station runs on this log: its journal " + folder.string() +
                " is locked (" + lock->Error() + ")";
        return JournalOpen::kHeld;
    }
    return JournalOpen::kOpen;
}

std::filesystem::path StationJournal::NotePath(const std::string& recordId) const {
    return folder / (recordId + kNoteExtension);
}

bool StationJournal::Note(const UnitNote& note, std::string& error) {
    DurableFile file(NotePath(note.recordId));
    // Each note is its own DurableFile, opened afresh. A failure either to open it or to append
    // the JSON line gives that file's Error as the reason.
    if (file.IsOpen() && file.Append(NoteJson(note).dump() + "\n")) return true;
    error = "the journal " + folder.string() + ": " + file.Error();
    return false;
}

void StationJournal::Remove(const std::string& recordId) {
    // A journal that was never opened has no folder to remove from.
    if (folder.empty()) return;
    std::error_code ignored;
    // Errors are ignored, including a note that is already gone.
    std::filesystem::remove(NotePath(recordId), ignored);
}

std::vector<UnitNote> StationJournal::Leftovers() {
    std::vector<UnitNote> notes;
    std::error_code failure;
    // With the error-code overload, a folder that cannot be listed yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, failure)) {
        if (entry.path().extension() != kNoteExtension) continue;
        UnitNote note;
        if (ReadNote(entry.path(), note)) {
            notes.push_back(std::move(note));
        } else {
            std::error_code ignored;
            // A note that does not read is removed here, before Recover sees it, so it never
            // becomes a row.
            std::filesystem::remove(entry.path(), ignored);
        }
    }
    // Oldest first, so recovered rows enter the log in the order their units started. std::sort is
    // not stable, so notes with the same second keep no set order.
    std::sort(notes.begin(), notes.end(),
              [](const UnitNote& a, const UnitNote& b) { return a.started < b.started; });
    return notes;
}

bool StationJournal::Recover(UnitLog& log, std::vector<UnitRecord>& recovered,
                             std::string& error) {
    for (const UnitNote& note : Leftovers()) {
        // The check runs before the append, so a recovery cut short after writing a row but before
        // Remove does not write that row twice.
        if (!LogHolds(logPath, note.recordId)) {
            const UnitRecord record = UnfinishedRecord(note);
            // A failed append ends the loop at once. This note and every later one stay for the
            // next recovery, while the rows already added stay in recovered.
            if (!log.Append(record, error)) return false;
            recovered.push_back(record);
        }
        Remove(note.recordId);
    }
    return true;
}

JournalOpen RecoverUnfinishedOf(const std::filesystem::path& logPath,
                                std::vector<UnitRecord>& recovered, std::string& error) {
    std::error_code ignored;
    // Without a journal folder or without a log there is nothing to recover; nothing is created,
    // `error` is untouched, and the result is kOpen.
    if (!std::filesystem::is_directory(JournalPathOf(logPath), ignored) ||
        !std::filesystem::exists(logPath, ignored)) {
        return JournalOpen::kOpen;
    }
    StationJournal journal;
    // Opening takes the journal's lock, so the notes are read only when no one else holds it.
    if (const JournalOpen opened = journal.Open(logPath, error); opened != JournalOpen::kOpen) {
        return opened;
    }
    UnitLog log;
    // The log is opened only once the lock is held, and a failure at either step gives kFailed
    // with its error.
    const bool recoveredAll = log.Open(logPath, error) && journal.Recover(log, recovered, error);
    return recoveredAll ? JournalOpen::kOpen : JournalOpen::kFailed;
}

}  // namespace fwu::station
