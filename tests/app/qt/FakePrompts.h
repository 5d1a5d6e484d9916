// Scripted answers for the window's prompts: file choosers answer from a queue, message
// boxes and dialogs are recorded and return at once.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QString>

#include "Prompts.h"

namespace fwu::qt::test {

struct ShownMessage {
    MessageKind kind;
    QString text;
};

class FakePrompts : public Prompts {
public:
    std::deque<std::optional<QString>> answers;  // next file chooser answers; empty = cancel
    std::vector<FileRequest> openRequests;
    std::vector<FileRequest> saveRequests;
    std::vector<ShownMessage> messages;
    std::function<void(QDialog&)> onDialog;  // looks at a dialog the window runs
    std::function<void()> onMessage;         // looks at the window as a message shows
    int dialogsRun = 0;
    std::deque<bool> replies;  // next questions' answers; empty = No
    std::vector<QString> questions;

    std::optional<QString> OpenFileName(QWidget*, const FileRequest& request) override {
        openRequests.push_back(request);
        return Next();
    }
    std::optional<QString> SaveFileName(QWidget*, const FileRequest& request) override {
        saveRequests.push_back(request);
        return Next();
    }
    void Message(QWidget*, MessageKind kind, const QString& text) override {
        messages.push_back({kind, text});
        if (onMessage) onMessage();
    }
    void Run(QDialog& dialog) override {
        ++dialogsRun;
        if (onDialog) onDialog(dialog);
    }

    bool Ask(QWidget*, const QString& text) override {
        questions.push_back(text);
        if (replies.empty()) return false;
        const bool reply = replies.front();
        replies.pop_front();
        return reply;
    }

private:
    std::optional<QString> Next() {
        if (answers.empty()) return std::nullopt;
        std::optional<QString> answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace fwu::qt::test
