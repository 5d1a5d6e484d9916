#include "GuiCommandLine.h"

#include <QCommandLineParser>

namespace fwu::qt {

namespace {

constexpr const char* kKinds = "block64, chunk8, addressed32 or addressed32b";

GuiCommandLine Usage(const QString& why, const QString& help) {
    return {std::nullopt, 2, QStringLiteral("firmware-update-gui: ") + why + QStringLiteral("\n\n") + help};
}

}  // namespace

GuiCommandLine ParseGuiCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Firmware Update: writes a firmware image into a supported USB HID device."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    const QCommandLineOption simulate(
        QStringLiteral("simulate"),
        QStringLiteral("Use a simulated device of KIND (%1) instead of the system's devices; "
                       "repeatable.")
            .arg(QLatin1String(kKinds)),
        QStringLiteral("KIND"));
    parser.addOption(simulate);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("Firmware file to open at start (.hex, or .bin "
                                                "for a raw image)."),
                                 QStringLiteral("[FILE]"));
    if (!parser.parse(arguments)) return Usage(parser.errorText(), parser.helpText());
    if (parser.isSet(helpOption)) return {std::nullopt, 0, parser.helpText()};
    if (parser.isSet(versionOption)) {
        return {std::nullopt, 0, QStringLiteral("firmware-update-gui 1.0.0.1\n")};
    }
    GuiOptions options;
    for (const QString& kind : parser.values(simulate)) {
        const std::optional<DeviceKind> parsed = ParseKindName(kind.toStdString());
        if (!parsed) {
            return Usage(QStringLiteral("unknown device kind '%1'; use %2")
                             .arg(kind, QLatin1String(kKinds)),
                         parser.helpText());
        }
        options.simulated.push_back(*parsed);
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return Usage(QStringLiteral("give at most one FILE"), parser.helpText());
    if (!files.isEmpty()) options.file = files.constFirst();
    return {options, 0, {}};
}

}  // namespace fwu::qt
