// The updater window's download: starting the worker, the queued view it talks through, the
// locking of the controls while it runs and the outcome when it ends.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <system_error>

#include "DeviceLine.h"
#include "DownloadMessages.h"
#include "Texts.h"
#include "UpdaterWindow.h"
#include "WindowDownloadView.h"

namespace fwu::qt {

namespace {

QString FirstLine(const QString& text) { return text.section(QLatin1Char('\n'), 0, 0); }

MessageKind KindOf(const DownloadOutcome& outcome) {
    switch (outcome.code) {
    case DownloadCode::kSent: return MessageKind::kInformation;
    case DownloadCode::kNoFile: return MessageKind::kInformation;
    default: return MessageKind::kWarning;
    }
}

}  // namespace

WindowDownloadView::WindowDownloadView(UpdaterWindow& window_) : window(window_) {}

template <typename Step>
void WindowDownloadView::Post(Step step) {
    QMetaObject::invokeMethod(&window, std::move(step), Qt::QueuedConnection);
}

void WindowDownloadView::Started(const DeviceIdentity&, int) {
    started = true;
    Post([w = &window] { w->ShowDownloadStarted(); });
}
void WindowDownloadView::Ended(const DownloadOutcome& outcome) {
    Post([w = &window, outcome, wasStarted = started] { w->FinishDownload(outcome, wasStarted); });
}

void UpdaterWindow::StartDownload() {
    // A click on a disabled button can still arrive, and Enter works from the keyboard:
    // the download's own state decides.
    if (downloading) return;
    downloading = true;
    watcher.SetPaused(true);  // the worker has the transport now
    try {
        worker = std::thread([this] { RunWorker(); });
    } catch (const std::system_error&) {
        downloading = false;
        watcher.SetPaused(false);
        prompts.Message(this, MessageKind::kError,
                        QStringLiteral("The download could not be started: the system has no "
                                       "room for another thread. Close other programs and "
                                       "click Download again."));
    }
}

// Worker thread.
void UpdaterWindow::RunWorker() {
    WindowDownloadView view(*this);
    RunDownloadFlow(downloader, view);
}

void UpdaterWindow::ShowDownloadStarted() {
    DisableControls();
    progressBar->setRange(0, kProgressFull);
    progressBar->setValue(0);
    progressTimer.start();
}

void UpdaterWindow::FinishDownload(const DownloadOutcome& outcome, bool started) {
    if (started) {
        progressTimer.stop();
        progressBar->setValue(kProgressFull);
        RestoreControls();
    }
    worker.join();  // it has at most the device to close
    downloading = false;
    watcher.SetPaused(false);  // lists afresh
    QString message = QString::fromStdString(DownloadMessage(outcome, kDownloadRetry));
    // The device line knows which device is locked and what unlocks it.
    if (outcome.code == DownloadCode::kCannotOpen) message += QStringLiteral("\n\n") + watcher.Text();
    statusBar()->showMessage(FirstLine(message));
    prompts.Message(this, KindOf(outcome), message);
    emit downloadEnded(outcome.code == DownloadCode::kSent, message);
}

void UpdaterWindow::DisableControls() {
    widgetStates.clear();
    actionStates.clear();
    focusBeforeDownload = focusWidget();
    for (QWidget* child : centralWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        widgetStates.emplace_back(child, child->isEnabled());
        child->setEnabled(false);
    }
    for (QAction* action : menuBar()->actions()) {
        if (action->menu() == nullptr) continue;
        for (QAction* item : action->menu()->actions()) {
            actionStates.emplace_back(item, item->isEnabled());
            item->setEnabled(false);
        }
    }
    statusBar()->showMessage(kDownloading);
}

void UpdaterWindow::RestoreControls() {
    for (const auto& [widget, enabled] : widgetStates) {
        if (widget) widget->setEnabled(enabled);
    }
    for (const auto& [action, enabled] : actionStates) {
        if (action) action->setEnabled(enabled);
    }
    widgetStates.clear();
    actionStates.clear();
    // Disabling the focused control left the window without keyboard focus.
    if (focusBeforeDownload && focusBeforeDownload->isEnabled()) focusBeforeDownload->setFocus();
    focusBeforeDownload = nullptr;
}

}  // namespace fwu::qt
