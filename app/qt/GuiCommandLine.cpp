/*
 * Parses the graphical program's arguments into a GuiCommandLine: either options for starting the
 * window, or a text to print with an exit code. Help and version give code 0 with their text.
 * Every error gives code 2, with the reason after the program name, followed by the help text.
 * Simulation words are checked one by one and then as a whole. The station options, all of which
 * depend on --station, are declared, added and validated together by StationOptionSet.
 */
#include "GuiCommandLine.h"

#include <QCommandLineParser>

#include "Texts.h"

namespace fwu::qt {

namespace {

// Returns no options, exit code 2, and the reason followed by a blank line and the full help text.
GuiCommandLine Usage(const QString& why, const QString& help) {
    return {std::nullopt, 2, QStringLiteral("firmware-update-gui: ") + why + QStringLiteral("\n\n") + help};
}

// Groups the station options so that each is declared once, and all are added to the parser
// together and read back together.
struct StationOptionSet {
    QCommandLineOption station{QStringLiteral("station"),
                               QStringLiteral("Open the production station's window on FILE: "
                                              "every unit plugged in is flashed, as flash "
                                              "--watch does."),
                               QStringLiteral("FILE")};
    QCommandLineOption log{QStringLiteral("log"),
                           QStringLiteral("With --station: append one CSV line per finished "
                                          "unit to PATH."),
                           QStringLiteral("PATH")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("With --station: flash only units with serial "
                                             "number S."),
                              QStringLiteral("S")};
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("With --station: flash only units on USB port P."),
                            QStringLiteral("P")};
    QCommandLineOption count{QStringLiteral("count"),
                             QStringLiteral("With --station: end after N units."),
                             QStringLiteral("N")};
    QCommandLineOption record{QStringLiteral("record"),
                              QStringLiteral("With --station and --log: send each logged unit "
                                             "to the line's PostgreSQL database too (a libpq "
                                             "connection string without a password)."),
                              QStringLiteral("CONNINFO")};
    QCommandLineOption stationName{QStringLiteral("station-name"),
                                   QStringLiteral("With --station: this station's name in the "
                                                  "log and the database (default: the host "
                                                  "name)."),
                                   QStringLiteral("NAME")};
    QCommandLineOption once{QStringLiteral("once"),
                            QStringLiteral("With --station and --log: leave alone a unit whose "
                                           "serial number has an ok record of this file.")};
    QCommandLineOption noOlder{QStringLiteral("no-older"),
                               QStringLiteral("With --station and --log: refuse a unit recorded "
                                              "ok with a newer version than the signed file's.")};

    void AddTo(QCommandLineParser& parser) const {
        // The same list, minus station, is checked in Read; an option added here must be added
        // there too, or it will not be refused without --station.
        for (const QCommandLineOption* option :
             {&station, &log, &serial, &port, &count, &record, &stationName, &once, &noOlder}) {
            parser.addOption(*option);
        }
    }
    // Why the station's options are wrong; empty when they are right.
    QString Read(const QCommandLineParser& parser, std::optional<StationOptions>& out) const {
        // Without --station, any station-only option is an error naming the first one set, in the
        // order listed; for example, --log alone gives "--log needs --station".
        if (!parser.isSet(station)) {
            for (const QCommandLineOption* option :
                 {&log, &serial, &port, &count, &record, &stationName, &once, &noOlder}) {
                if (parser.isSet(*option)) {
                    return QStringLiteral("--%1 needs --station").arg(option->names().constFirst());
                }
            }
            return {};
        }
        // The fifth field, the count, starts at 0 and is replaced below only when --count is
        // given.
        StationOptions options{parser.value(station), parser.value(log), parser.value(serial),
                               parser.value(port), 0, parser.value(record),
                               parser.value(stationName), parser.isSet(once),
                               parser.isSet(noOlder)};
        // This check comes before --count, so when both are wrong only this message appears.
        if (parser.isSet(record) && !parser.isSet(log)) return QStringLiteral("--record requires --log");
        if (parser.isSet(count)) {
            bool number = false;
            // Example: "--count 3" gives 3; "ten" fails because toInt clears number, and "0" or
            // "-2" fail the range check.
            options.count = parser.value(count).toInt(&number);
            if (!number || options.count < 1) {
                return QStringLiteral("--count wants a whole number of units, 1 or more: %1")
                    .arg(parser.value(count));
            }
        }
        // The file comes as --station's value, so a positional FILE given with it is refused
        // rather than silently ignored.
        if (!parser.positionalArguments().isEmpty()) {
            return QStringLiteral("--station takes its FILE as its value: give no other FILE");
        }
        // out is written only after every check passes; after an error, or without --station, it
        // is left as it was.
        out = options;
        return {};
    }
};

}  // namespace

GuiCommandLine ParseGuiCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Firmware Update: writes a firmware image into a supported USB HID device."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Use a simulated device of KIND (block64, chunk8, addressed32, "
                       "addressed32b or VID:PID) instead of the system's devices; repeatable."),
        QStringLiteral("KIND"));
    const QCommandLineOption fault(
        QStringLiteral("simulate-fault"),
        QStringLiteral("A fault or property of simulated device N, as the command-line tool "
                       "takes it: [N:]write=K, vanish=K, stall=K, short=K, noopen[=TEXT], "
                       "busy[=TEXT], length=L, pace=MS, arrive=MS, leave=MS, serial=S, port=P, "
                       "nocaps; repeatable."),
        QStringLiteral("FAULT"));
    const QCommandLineOption trustedKey(
        QStringLiteral("trusted-key"),
        QStringLiteral("Trust this minisign public key (.pub) as well as those in the "
                       "trusted-keys folder; repeatable."),
        QStringLiteral("FILE"));
    const QCommandLineOption requireSignature(
        QStringLiteral("require-signature"),
        QStringLiteral("Refuse a file without a good signature by a trusted key even when no "
                       "key is installed."));
    parser.addOption(simulate);
    parser.addOption(fault);
    parser.addOption(trustedKey);
    parser.addOption(requireSignature);
    // Added after the general options, so the station options follow them in the help text.
    const StationOptionSet stationOptions;
    stationOptions.AddTo(parser);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Firmware file to open at start (.hex, or .bin "
                                                "for a raw image)."),
                                 QStringLiteral("[FILE]"));
    // An unknown option or an option missing its value makes parse fail; the parser's error text
    // becomes the usage reason.
    if (!parser.parse(arguments)) return Usage(parser.errorText(), parser.helpText());
    // Help is tested first, then version; when either is set, nothing else is validated.
    if (parser.isSet(helpOption)) return {std::nullopt, 0, parser.helpText()};
    if (parser.isSet(versionOption)) {
        // Version prints kVersionLine with exit code 0, and no window opens.
        return {std::nullopt, 0, kVersionLine};
    }
    GuiOptions options;
    // Each --simulate word is validated on its own, and the first bad one ends parsing with its
    // reason.
    for (const QString& word : parser.values(simulate)) {
        const std::string why = SimulatedDeviceError(word.toStdString());
        if (!why.empty()) return Usage(QString::fromStdString(why), parser.helpText());
        options.simulation.devices.push_back(word.toStdString());
    }
    for (const QString& word : parser.values(fault)) {
        const std::string why = SimulatedFaultError(word.toStdString());
        if (!why.empty()) return Usage(QString::fromStdString(why), parser.helpText());
        options.simulation.faults.push_back(word.toStdString());
    }
    // Only after every word has passed does SimulationError check the devices and faults as a set.
    if (const std::string why = SimulationError(options.simulation); !why.empty()) {
        return Usage(QString::fromStdString(why), parser.helpText());
    }
    options.trustedKeys = parser.values(trustedKey);
    options.requireSignature = parser.isSet(requireSignature);
    // Station errors are reported before the count of FILE arguments is checked.
    if (const QString why = stationOptions.Read(parser, options.station); !why.isEmpty()) {
        return Usage(why, parser.helpText());
    }
    const QStringList files = parser.positionalArguments();
    // Two FILEs are refused; none leaves options.file unset, and one sets it.
    if (files.size() > 1) return Usage(QStringLiteral("give at most one FILE"), parser.helpText());
    if (!files.isEmpty()) options.file = files.constFirst();
    // Success: options are returned with exit code 0 and no text to print.
    return {options, 0, {}};
}

}  // namespace fwu::qt
