#pragma once
// A dialog seam for window tests: every question is answered from a script the test fills in
// beforehand, and every question asked is recorded. A question without a scripted answer fails
// the test and is answered as cancelled (boxes with only OK answer OK by themselves).

#include "platform/udialogseam.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <vector>

struct TSeamCall {
  enum TWhat { Message, InputBox, OpenDialog, SaveDialog, Password, NewPassword } What;
  TMsgKind Kind = TMsgKind::Information;
  TMsgButtons Buttons = TMsgButtons::OK;
  QString Title, Text;             // caption and body or prompt
  TFileDialogOptions FileOptions;  // file dialogs
};

class TScriptedSeam : public IDialogSeam {
public:
  std::deque<TMsgAnswer> Answers;                 // boxes with more than an OK button
  std::deque<std::optional<QString>> Texts;       // input box; nullopt: Cancel
  std::deque<std::optional<QString>> OpenNames;   // open dialog
  std::deque<std::optional<QString>> SaveNames;   // save dialog
  std::deque<std::optional<QString>> Passwords;   // password prompt
  std::deque<std::optional<QString>> NewPasswords; // set-password dialog
  std::vector<TSeamCall> Calls;

  // Everything scripted was asked for.
  bool AllUsed() const {
    return Answers.empty() && Texts.empty() && OpenNames.empty() && SaveNames.empty() &&
           Passwords.empty() && NewPasswords.empty();
  }
  std::vector<TSeamCall> MessagesOfKind(TMsgKind kind) const {
    std::vector<TSeamCall> result;
    for (const TSeamCall &c : Calls)
      if (c.What == TSeamCall::Message && c.Kind == kind)
        result.push_back(c);
    return result;
  }

  TMsgAnswer MessageBox(QWidget *, TMsgKind kind, const QString &title, const QString &text,
                        TMsgButtons buttons) override {
    Record(TSeamCall::Message, title, text, kind, buttons);
    if (buttons == TMsgButtons::OK)
      return TMsgAnswer::OK;
    if (Answers.empty()) {
      ADD_FAILURE() << "unscripted message box: " << text.toStdString();
      return buttons == TMsgButtons::YesNo ? TMsgAnswer::No : TMsgAnswer::Cancel;
    }
    const TMsgAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  bool AskText(QWidget *, const QString &caption, const QString &prompt, const QString &defaultText,
               QString &text) override {
    Record(TSeamCall::InputBox, caption, prompt);
    LastDefaultText = defaultText;
    return Take(Texts, text, "input box");
  }
  bool OpenFileName(QWidget *, const TFileDialogOptions &options, QString &fileName) override {
    Record(TSeamCall::OpenDialog, {}, {}, {}, {}, options);
    return Take(OpenNames, fileName, "open dialog");
  }
  bool SaveFileName(QWidget *, const TFileDialogOptions &options, QString &fileName) override {
    Record(TSeamCall::SaveDialog, {}, {}, {}, {}, options);
    return Take(SaveNames, fileName, "save dialog");
  }
  bool AskPassword(QWidget *, const QString &title, const QString &prompt,
                   QString &password) override {
    Record(TSeamCall::Password, title, prompt);
    // Like the real prompt: an empty password counts as cancelled.
    return Take(Passwords, password, "password prompt") && !password.isEmpty();
  }
  bool AskNewPassword(QWidget *, const QString &title, QString &password) override {
    Record(TSeamCall::NewPassword, title, {});
    return Take(NewPasswords, password, "set-password dialog");
  }

  QString LastDefaultText;

private:
  void Record(TSeamCall::TWhat what, const QString &title, const QString &text,
              TMsgKind kind = TMsgKind::Information, TMsgButtons buttons = TMsgButtons::OK,
              const TFileDialogOptions &options = TFileDialogOptions()) {
    TSeamCall call;
    call.What = what;
    call.Kind = kind;
    call.Buttons = buttons;
    call.Title = title;
    call.Text = text;
    call.FileOptions = options;
    Calls.push_back(call);
  }
  static bool Take(std::deque<std::optional<QString>> &queue, QString &out, const char *what) {
    if (queue.empty()) {
      ADD_FAILURE() << "unscripted " << what;
      return false;
    }
    const std::optional<QString> answer = queue.front();
    queue.pop_front();
    out = answer.value_or(QString());
    return answer.has_value();
  }
};
