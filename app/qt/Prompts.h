// How the window asks the user for a file and tells them something: real modal dialogs in
// the program, scripted answers in tests, so that a test never waits on a modal window.
// Called on the user-interface thread only.
#pragma once

#include <optional>

#include <QString>

class QDialog;
class QWidget;

namespace fwu::qt {

struct FileRequest {
    QString title;          // "Open Firmware File"
    QString filter;         // "Firmware Update File (*.hex);;All files (*)"
    QString defaultSuffix;  // added to a typed name that has none: "hex"
    QString initialPath;    // what the file name field shows
    bool appends = false;   // saving appends to an existing file: no question before it
};

enum class MessageKind { kInformation, kWarning, kError };

class Prompts {
public:
    virtual ~Prompts() = default;

    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) = 0;
    // As OpenFileName; the chooser itself asks before an existing file is replaced, unless
    // the request appends to it.
    virtual std::optional<QString> SaveFileName(QWidget* parent, const FileRequest& request) = 0;
    // A message box with only OK, titled with the program's name; returns once answered.
    virtual void Message(QWidget* parent, MessageKind kind, const QString& text) = 0;
    // Runs a dialog of the program's own (the About box) until it ends.
    virtual void Run(QDialog& dialog) = 0;
    // A question with Yes and No, No the default; true for Yes.
    virtual bool Ask(QWidget* parent, const QString& text) = 0;
};

// Qt's file dialogs and message boxes.
class DialogPrompts : public Prompts {
public:
    std::optional<QString> OpenFileName(QWidget* parent, const FileRequest& request) override;
    std::optional<QString> SaveFileName(QWidget* parent, const FileRequest& request) override;
    void Message(QWidget* parent, MessageKind kind, const QString& text) override;
    void Run(QDialog& dialog) override;
    bool Ask(QWidget* parent, const QString& text) override;
};

}  // namespace fwu::qt
