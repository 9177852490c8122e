#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "app/dialog_provider.h"
#include "settings/config_line.h"

namespace mivo::app::testing {

// The user, scripted: records every dialog and answers from queues (message boxes answer
// Cancel/No, file dialogs cancel, setting errors close when their queue is empty). An
// action queued in whileOpen runs inside the next dialog, as events would arrive while it
// is open; onEveryOpen runs inside every message box and error dialog with its text (an
// error dialog's "ERR nnn"), before that.
class ScriptedDialogs final : public DialogProvider {
 public:
  struct Shown {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::kNone;
    MessageButtons buttons = MessageButtons::kOk;
  };

  MessageAnswer Message(QWidget*, const QString& text, const QString& caption, MessageIcon icon,
                        MessageButtons buttons) override {
    messages.push_back({text, caption, icon, buttons});
    if (onEveryOpen) onEveryOpen(text);
    RunWhileOpen();
    if (buttons == MessageButtons::kOk) return MessageAnswer::kOk;
    if (answers.empty()) return UnansweredBox(buttons);
    const MessageAnswer answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ErrorDialog(QWidget*, const ErrorDialogContent& content) override {
    errors.push_back(content);
    if (onEveryOpen) onEveryOpen(content.codeText);
    RunWhileOpen();
  }
  SettingDialogAnswer SettingError(QWidget*, const SettingErrorRequest& request) override {
    settingErrors << QString("Error Code : ERR %1\nParameter : %2\nValue : %3")
                         .arg(request.line.code, 3, 10, QChar('0'))
                         .arg(QString::fromStdString(request.line.name),
                              QString::fromStdString(request.line.value));
    RunWhileOpen();
    if (settingAnswers.empty()) return {SettingDialogResult::kClose, {}};
    SettingDialogAnswer answer = settingAnswers.front();
    settingAnswers.pop_front();
    return answer;
  }
  void UnknownSettings(QWidget*, const QString& text) override {
    unknownSettings << text;
    RunWhileOpen();
  }
  QString OpenFileName(QWidget*, const FileDialogSpec& spec) override {
    return NextFile("open", spec);
  }
  QString SaveFileName(QWidget*, const FileDialogSpec& spec) override {
    return NextFile("save", spec);
  }

  QStringList MessageTexts() const {
    QStringList texts;
    for (const Shown& shown : messages) texts << shown.text;
    return texts;
  }

  std::vector<Shown> messages;
  std::vector<ErrorDialogContent> errors;
  QStringList settingErrors;
  QStringList unknownSettings;  // texts of "Phone Unknown Settings"
  QStringList fileDialogs;      // "open <default name>" / "save <default name>"
  std::deque<MessageAnswer> answers;
  std::deque<QString> files;                       // an empty text cancels
  std::deque<SettingDialogAnswer> settingAnswers;  // empty: Close
  std::deque<std::function<void()>> whileOpen;
  std::function<void(const QString& text)> onEveryOpen;

 private:
  QString NextFile(const QString& kind, const FileDialogSpec& spec) {
    fileDialogs << kind + " " + spec.defaultName;
    RunWhileOpen();
    if (files.empty()) return {};
    QString file = files.front();
    files.pop_front();
    return file;
  }
  void RunWhileOpen() {
    if (whileOpen.empty()) return;
    auto action = std::move(whileOpen.front());
    whileOpen.pop_front();
    action();
  }
};

}  // namespace mivo::app::testing
