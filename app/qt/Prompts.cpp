/*
 * Backs the Prompts interface with real modal Qt dialogs. Both file requests share one QFileDialog
 * helper that differs only in accept mode. Messages and questions use a QMessageBox titled
 * kProgramTitle, and each call blocks in exec() until the user answers.
 */
#include "Prompts.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

#include "Texts.h"

namespace fwu::qt {

namespace {

// Open mode demands an existing file while save mode takes any name. DontConfirmOverwrite is set
// exactly when the request appends, so only a replacing save asks before overwriting.
std::optional<QString> RunFileDialog(QWidget* parent, const FileRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title, request.initialPath, request.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, request.appends);
    // Cancel and an accept with no selection both give nothing; otherwise only the first selected
    // file is returned.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return dialog.selectedFiles().constFirst();
}

QMessageBox::Icon IconOf(MessageKind kind) {
    switch (kind) {
    case MessageKind::kInformation: return QMessageBox::Information;
    case MessageKind::kWarning: return QMessageBox::Warning;
    case MessageKind::kError: return QMessageBox::Critical;
    }
    // Reached only for a value outside the three kinds, which then gets no icon.
    return QMessageBox::NoIcon;
}

}  // namespace

std::optional<QString> DialogPrompts::OpenFileName(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> DialogPrompts::SaveFileName(QWidget* parent, const FileRequest& request) {
    return RunFileDialog(parent, request, QFileDialog::AcceptSave);
}

void DialogPrompts::Message(QWidget* parent, MessageKind kind, const QString& text) {
    QMessageBox box(IconOf(kind), kProgramTitle, text, QMessageBox::Ok, parent);
    box.exec();
}

void DialogPrompts::Run(QDialog& dialog) { dialog.exec(); }

bool DialogPrompts::Ask(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, kProgramTitle, text, QMessageBox::Yes | QMessageBox::No,
                    parent);
    // With No as the default, Enter declines, and any close other than Yes returns false.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace fwu::qt
