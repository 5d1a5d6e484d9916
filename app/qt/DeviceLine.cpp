/*
 * Turns the list of HID interfaces into one line of text for the window and keeps that line
 * current. DescribeDevices asks ChooseDevice for the unit Download would pick; when there is none,
 * it explains the first supported interface that cannot be used. DeviceWatcher calls it on each
 * refresh, which timers and folder changes trigger, and emits textChanged only when the line
 * differs. While paused, every refresh is skipped; resuming lists the devices at once.
 */
#include "DeviceLine.h"


#include "DeviceChoice.h"
#include "DeviceIdentity.h"
#include "DownloadMessages.h"
#include "SystemError.h"
#include "UdevRule.h"

namespace fwu::qt {

namespace {

QString Identity(const InterfaceInfo& info) {
    const QString identity = QString::fromStdString(DeviceName(IdentityOf(info)));
    // An empty serial reads as "<name>, no serial number"; otherwise the serial number follows,
    // passed through Printable.
    if (info.serialNumber.empty()) return identity + QStringLiteral(", no serial number");
    return identity + QStringLiteral(", serial number ") +
           QString::fromStdString(Printable(info.serialNumber));
}

QString Advice(const InterfaceInfo& info, const std::string& udevRule) {
    const QString replug = QStringLiteral("unplug the device and plug it in again.");
    // kGrantAccess breaks out of the switch to reach the udev advice below; the other two cases
    // return their own wording.
    switch (AdviceFor(info.openErrorCode)) {
        case OpenAdvice::kGrantAccess: break;
        case OpenAdvice::kCloseOtherProgram:
            return QStringLiteral("Close any other program that uses it, or ") + replug;
        case OpenAdvice::kReplug: return QStringLiteral("Unplug the device and plug it in again.");
    }
    // When a rule is already installed but the node still cannot be opened, the line names the
    // rule and suggests only replugging.
    if (!udevRule.empty()) {
        return QStringLiteral("The udev rule %1 is installed: ").arg(QString::fromStdString(udevRule)) +
               replug;
    }
    // Without a rule, the text names kUdevRuleName and the install folder with a trailing slash,
    // then ends with the replug advice.
    return QStringLiteral("Install the udev rule %1 into %2 (cmake --install does), then ")
               .arg(QString::fromLatin1(kUdevRuleName.data(), static_cast<qsizetype>(kUdevRuleName.size())),
                    QString::fromStdString(UdevRulesInstallDir() + "/")) +
           replug;
}

}  // namespace

QString DescribeDevices(const InterfaceList& list, const std::string& udevRule,
                        const FirmwareClaims& claims) {
    if (list.end == ListEnd::kNoList) {
        return QStringLiteral("The system's HID devices cannot be listed (%1).")
            .arg(QString::fromStdString(list.error));
    }
    const DeviceChoice choice = ChooseDevice(list.interfaces, {}, claims);
    // When a unit is chosen, the line is just the first chosen unit's identity.
    if (choice.code == ChoiceCode::kChosen) return Identity(choice.units.front());
    // Unopenable interfaces take precedence: the first one in choice.unusable whose canOpen is
    // false gives the line, with its open error and the advice for that error.
    for (const InterfaceInfo& locked : choice.unusable) {
        if (locked.canOpen) continue;
        return Identity(locked) +
               QStringLiteral(": attached, but it cannot be opened (%1). ")
                   .arg(QString::fromStdString(locked.openError)) +
               Advice(locked, udevRule);
    }
    // Reached only when every unusable interface could be opened, so the line reports unreadable
    // capabilities and names only the first of them.
    if (!choice.unusable.empty()) {
        return Identity(choice.unusable.front()) +
               QStringLiteral(": attached, but its capabilities cannot be read. Unplug the "
                              "device and plug it in again.");
    }
    return QStringLiteral("No supported device is attached.");
}

DeviceWatcher::DeviceWatcher(HidTransport& transport_, const QString& watchFolder,
                             QObject* parent)
    : QObject(parent), transport(transport_) {
    // Both timers are single-shot and are restarted on each folder change, so a burst of changes
    // gives one refresh about 100 ms after the last change and one more at 800 ms.
    settleTimer.setSingleShot(true);
    settleTimer.setInterval(kSettleMs);
    recheckTimer.setSingleShot(true);
    recheckTimer.setInterval(kRecheckMs);
    connect(&settleTimer, &QTimer::timeout, this, &DeviceWatcher::Refresh);
    connect(&recheckTimer, &QTimer::timeout, this, &DeviceWatcher::Refresh);
    connect(&pollTimer, &QTimer::timeout, this, &DeviceWatcher::Refresh);
    connect(&folderWatcher, &QFileSystemWatcher::directoryChanged, this,
            &DeviceWatcher::OnFolderChanged);
    // Without inotify (or a folder) the slow timer keeps the line current all the same.
    if (watchFolder.isEmpty() || !folderWatcher.addPath(watchFolder)) pollTimer.start(kPollMs);
    // This first listing runs in the constructor, before any slot can be connected, so callers
    // read Text() for the initial line.
    Refresh();
}

void DeviceWatcher::SetPaused(bool pause) {
    paused = pause;
    // Resuming lists the devices at once; pausing leaves the text as it was.
    if (!paused) Refresh();
}

void DeviceWatcher::OnFolderChanged() {
    settleTimer.start();
    recheckTimer.start();
}

void DeviceWatcher::SetClaims(FirmwareClaims fileClaims) {
    claims = std::move(fileClaims);
    // New claims can change which device ChooseDevice picks, so the line is rebuilt right away,
    // unless the watcher is paused.
    Refresh();
}

void DeviceWatcher::Refresh() {
    if (paused) return;
    const QString fresh = DescribeDevices(transport.ListInterfaces(), InstalledUdevRule(), claims);
    // When the text is unchanged, nothing is emitted, so the 500 ms poll does not repeat the
    // signal.
    if (fresh == text) return;
    text = fresh;
    emit textChanged(text);
}

}  // namespace fwu::qt
