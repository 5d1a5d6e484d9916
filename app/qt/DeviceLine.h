// The device line: which supported device Download would use now, or why there is none, and
// a watcher that keeps it current as devices come and go.
#pragma once

#include <string>
#include <vector>

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include "HidTransport.h"

namespace fwu::qt {

// The line for the interfaces present now (`list`, in enumeration order). Download takes the first
// interface that opens, trying the device kind table's rows in order, so the line names that
// one. With none that opens but a supported one present, it says which and what to do:
// `udevRule` is InstalledUdevRule() (UdevRule.h).
QString DescribeDevices(const InterfaceList& list, const std::string& udevRule);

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
    bool paused = false;
};

}  // namespace fwu::qt
