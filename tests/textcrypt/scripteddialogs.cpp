/*
 * Plays the user for window tests: the test chains answers onto a queue, then triggers the window,
 * whose questions arrive through the dialog methods. Each of these builds a request and passes it
 * to Take, which logs it and removes the next answer. Answers must match the questions in order
 * and kind; a wrong one fails the test and becomes a cancel, and the window carries on.
 */
#include "scripteddialogs.h"

#include <gtest/gtest.h>

const char *SeamCallName(TSeamCall call) {
  switch (call) {
  case TSeamCall::MessageBox:
    return "message box";
  case TSeamCall::AskText:
    return "input box";
  case TSeamCall::OpenFileName:
    return "open dialog";
  case TSeamCall::SaveFileName:
    return "save dialog";
  case TSeamCall::AskPassword:
    return "password prompt";
  case TSeamCall::AskNewPassword:
    return "set-password dialog";
  }
  return "?";
}

// Sets only the call; the defaults of the struct, Confirmed false and button Cancel, make it a
// cancelled answer.
TScriptedDialogs::TScriptedAnswer TScriptedDialogs::Cancelled(TSeamCall call) {
  TScriptedAnswer answer;
  answer.Call = call;
  return answer;
}

// One failure per leftover answer, in queue order, so the log lists the questions that never came.
TScriptedDialogs::~TScriptedDialogs() {
  for (const TScriptedAnswer &answer : FQueue)
    ADD_FAILURE() << "scripted answer never asked for: " << SeamCallName(answer.Call);
}

// Every queueing method ends here; button matters only to message boxes and value only to dialogs
// that return a string.
void TScriptedDialogs::Push(TSeamCall call, TMsgAnswer button, bool confirmed,
                            const QString &value) {
  TScriptedAnswer answer;
  answer.Call = call;
  answer.Button = button;
  answer.Confirmed = confirmed;
  answer.Value = value;
  FQueue.push_back(answer);
}

TScriptedDialogs &TScriptedDialogs::Answer(TMsgAnswer answer) {
  Push(TSeamCall::MessageBox, answer, true, QString());
  return *this;
}

TScriptedDialogs &TScriptedDialogs::OpenFile(const QString &name) {
  Push(TSeamCall::OpenFileName, TMsgAnswer::OK, true, name);
  return *this;
}

TScriptedDialogs &TScriptedDialogs::SaveFile(const QString &name) {
  Push(TSeamCall::SaveFileName, TMsgAnswer::OK, true, name);
  return *this;
}

// Nothing restricts call: for a message box the unconfirmed answer becomes OK or Cancel, depending
// on its buttons.
TScriptedDialogs &TScriptedDialogs::Cancel(TSeamCall call) {
  Push(call, TMsgAnswer::Cancel, false, QString());
  return *this;
}

TScriptedDialogs &TScriptedDialogs::Password(const QString &password) {
  Push(TSeamCall::AskPassword, TMsgAnswer::OK, true, password);
  return *this;
}

TScriptedDialogs &TScriptedDialogs::NewPassword(const QString &password) {
  Push(TSeamCall::AskNewPassword, TMsgAnswer::OK, true, password);
  return *this;
}

const TSeamRequest &TScriptedDialogs::Last() const {
  // Static, so the returned reference stays valid after the call. ADD_FAILURE does not stop the
  // test, which may go on to read the empty request.
  static const TSeamRequest none;
  if (FRequests.empty()) {
    ADD_FAILURE() << "no dialog was asked for";
    return none;
  }
  return FRequests.back();
}

// Logs first, so unexpected questions also show up in Requests() and Last().
TScriptedDialogs::TScriptedAnswer TScriptedDialogs::Take(const TSeamRequest &request) {
  FRequests.push_back(request);
  if (FQueue.empty()) {
    ADD_FAILURE() << "unexpected " << SeamCallName(request.Call) << " \""
                  << request.Title.toStdString() << "\": " << request.Text.toStdString();
    return Cancelled(request.Call);
  }
  TScriptedAnswer answer = FQueue.front();
  // Removed before the kinds are compared, so a mismatch uses the answer up. With SaveFile then
  // Answer(Yes) queued, a message box drops the save answer and is cancelled; the next message box
  // gets Yes.
  FQueue.pop_front();
  if (answer.Call != request.Call) {
    ADD_FAILURE() << "asked for a " << SeamCallName(request.Call) << " (\""
                  << request.Text.toStdString() << "\") where the script expected a "
                  << SeamCallName(answer.Call);
    // Carries the kind that was asked for, not the one that was queued.
    return Cancelled(request.Call);
  }
  return answer;
}

TMsgAnswer TScriptedDialogs::MessageBox(QWidget *, TMsgKind kind, const QString &title,
                                        const QString &text, TMsgButtons buttons) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::MessageBox);
  request.Kind = kind;
  request.Buttons = buttons;
  request.Title = title;
  request.Text = text;
  const TScriptedAnswer answer = Take(request);
  // A box with only OK cannot report Cancel, so an unconfirmed answer comes back as OK there.
  if (answer.Call != TSeamCall::MessageBox || !answer.Confirmed)
    return buttons == TMsgButtons::OK ? TMsgAnswer::OK : TMsgAnswer::Cancel;
  return answer.Button;
}

bool TScriptedDialogs::AskText(QWidget *, const QString &caption, const QString &prompt,
                               const QString &defaultText, QString &text) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::AskText);
  request.Title = caption;
  request.Text = prompt;
  // FileName doubles as the place for the default text, so tests of input boxes look for it there.
  request.FileName = defaultText;
  const TScriptedAnswer answer = Take(request);
  if (!answer.Confirmed)
    return false;
  text = answer.Value;
  return true;
}

// Title stays empty in the request, since a file dialog's title travels inside Options. On cancel
// fileName keeps the offered name.
bool TScriptedDialogs::OpenFileName(QWidget *, const TFileDialogOptions &options,
                                    QString &fileName) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::OpenFileName);
  request.FileName = fileName;
  request.Options = options;
  const TScriptedAnswer answer = Take(request);
  if (!answer.Confirmed)
    return false;
  fileName = answer.Value;
  return true;
}

bool TScriptedDialogs::SaveFileName(QWidget *, const TFileDialogOptions &options,
                                    QString &fileName) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::SaveFileName);
  request.FileName = fileName;
  request.Options = options;
  const TScriptedAnswer answer = Take(request);
  if (!answer.Confirmed)
    return false;
  fileName = answer.Value;
  return true;
}

bool TScriptedDialogs::AskPassword(QWidget *, const QString &title, const QString &prompt,
                                   QString &password) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::AskPassword);
  request.Title = title;
  request.Text = prompt;
  const TScriptedAnswer answer = Take(request);
  // Written in every case: a cancel clears whatever the caller had in password.
  password = answer.Confirmed ? answer.Value : QString();
  // As the real prompt: an empty password counts as cancelled.
  return answer.Confirmed && !password.isEmpty();
}

// Clears password on cancel like AskPassword, but a confirmed empty password returns true here, so
// a test can script a user who sets none.
bool TScriptedDialogs::AskNewPassword(QWidget *, const QString &title, QString &password) {
  TSeamRequest request = TSeamRequest::Of(TSeamCall::AskNewPassword);
  request.Title = title;
  const TScriptedAnswer answer = Take(request);
  password = answer.Confirmed ? answer.Value : QString();
  return answer.Confirmed;
}
