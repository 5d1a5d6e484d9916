// The device line: which supported device Download would use now, or why there is none, and
// a watcher that keeps it current as devices come and go.
#pragma once

#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "FirmwareClaims.h"
#include "HidTransport.h"

namespace fwu::qt {

// The line for the interfaces present now (`list`, in enumeration order): the device that
// Download would flash with a file of these `claims`, as ChooseDevice (DeviceChoice.h)
// chooses it for Download too. With none usable but a supported one present, it says which
// and what to do: `udevRule` is InstalledUdevRule() (UdevRule.h).
QString DescribeDevices(const InterfaceList& list, const std::string& udevRule,
                        const FirmwareClaims& claims = {});

// Lists the transport's interfaces on the user-interface thread and emits the line whenever
// it changes. With a folder to watch (the system's /dev) it re-lists when the folder
// changes, and once more a little later, because udev grants access to a new node only
// after the node has appeared; without one (simulated devices) it re-lists on a slow timer.
// The transport is used by one thread at a time: Pause while a download uses it.
class DeviceWatcher : public QObject {
    Q_OBJECT
public:
    // `transport` must outlive the watcher. `watchFolder` may be empty.
    DeviceWatcher(HidTransport& transport, const QString& watchFolder, QObject* parent = nullptr);

    const QString& Text() const { return text; }
    // Paused, the line stays as it is; resuming lists at once.
    void SetPaused(bool paused);
    void Refresh();
    // The loaded file's claims (ClaimsToHonour of its signature check): the line names the
    // device Download would choose for that file.
    void SetClaims(FirmwareClaims claims);

    static constexpr int kPollMs = 500;
    static constexpr int kSettleMs = 100;   // after a folder change, before listing
    static constexpr int kRecheckMs = 800;  // the second look, for udev's permissions

signals:
    void textChanged(const QString& text);

private:
    void OnFolderChanged();

    HidTransport& transport;
    QFileSystemWatcher folderWatcher;
    QTimer pollTimer;
    QTimer settleTimer;
    QTimer recheckTimer;
    QString text;
    FirmwareClaims claims;
    bool paused = false;
};

}  // namespace fwu::qt
