/*
 * Builds the `record` command tree on a CLI11 app and routes a parsed choice to its runner. Every
 * option of the four subcommands writes into one shared RecordOptions, so that object must outlive
 * parsing and DispatchRecord must be handed the same one. AddRecordCommands runs before parsing,
 * and DispatchRecord runs after it, once exactly one subcommand has been chosen.
 */
#include "RecordCommand.h"

#include <CLI/CLI.hpp>

#include "ExitCode.h"

namespace fwu::cli {

namespace {

constexpr const char* kConnInfoHelp =
    "The database: a libpq connection string (postgresql://USER@HOST/DB, key=value words or "
    "service=NAME) without a password (the password file holds it)";

// Shared by init, push, status and history. Each caller decides whether the option is required, so
// the flag and its help text stay the same everywhere.
CLI::Option* AddConnInfo(CLI::App& command, RecordOptions& options) {
    return command.add_option("--record", options.conninfo, kConnInfoHelp)
        ->option_text("CONNINFO");
}

// The log a command reads, and the station its rows belong to when they name none.
void AddLogOptions(CLI::App& command, RecordOptions& options, bool connInfoRequired) {
    command.add_option("--log", options.logPath, "The station's unit log")
        ->option_text("PATH")
        ->required();
    CLI::Option* connInfo = AddConnInfo(command, options);
    // status passes false because it can count the log's rows without a database and only asks the
    // database when CONNINFO is given.
    if (connInfoRequired) connInfo->required();
    command.add_option("--station", options.station,
                       "The station of rows that name none (default: the host name)")
        ->option_text("NAME");
}

}  // namespace

void AddRecordCommands(CLI::App& app, RecordOptions& options) {
    CLI::App* record = app.add_subcommand(
        "record", "The line's one record in PostgreSQL: init, push, status, history");
    // Exactly one of the four must be chosen, which lets DispatchRecord take front() of the chosen
    // list without checking for an empty list.
    record->require_subcommand(1);
    record->footer(
        "CONNINFO is read by libpq: the PG* variables, the service file and the password file\n"
        "(~/.pgpass or PGPASSFILE) apply; a password in CONNINFO itself is refused.\n"
        "Exit status: 0 success, 1 the database cannot be reached or refused, 2 usage error,\n"
        "3 the log cannot be read or holds lines that are no unit log rows.");
    CLI::App* init = record->add_subcommand(
        "init", "Make or upgrade the database's schema firmware_update (again: no change)");
    AddConnInfo(*init, options)->required();
    CLI::App* push = record->add_subcommand(
        "push", "Send the log's rows that the database lacks, then exit (0: all are sent)");
    AddLogOptions(*push, options, true);
    CLI::App* status = record->add_subcommand(
        "status", "How many of the log's rows wait, the newest sent, whether the database answers");
    AddLogOptions(*status, options, false);
    CLI::App* history = record->add_subcommand(
        "history", "Every record of SERIAL, newest first");
    history->add_option("SERIAL", options.serial, "The unit's serial number")
        ->required()
        ->option_text(" ");
    AddConnInfo(*history, options)->required();
    history->add_flag("--json", options.json, "Print a JSON array, for scripts");
}

int DispatchRecord(const CLI::App& record, const RecordOptions& options) {
    const std::string name = record.get_subcommands().front()->get_name();
    if (name == "init") return RunRecordInit(options);
    if (name == "push") return RunRecordPush(options);
    if (name == "status") return RunRecordStatus(options);
    // Any name other than the first three lands here, and history is the only other subcommand
    // registered.
    return RunRecordHistory(options);
}

}  // namespace fwu::cli
