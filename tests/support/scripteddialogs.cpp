/*
 * Stands in for the user in tests: a test queues answers first, then runs code that opens dialogs,
 * and each dialog method packs its arguments into a request and hands it to Take. Take logs the
 * request and compares its kind with the front of the answer queue, so answers must be queued in
 * the order the dialogs will appear. Methods that return a string share AnswerString on top of
 * Take, while message, choice and list boxes also check that the answer fits what was offered.
 * Problems are reported as non-fatal GoogleTest failures and the caller gets a cancel-like result,
 * so the code under test keeps running.
 */
#include "support/scripteddialogs.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

namespace {

const char *MsgKindName(TMsgKind kind) {
  switch (kind) {
  case TMsgKind::Error:
    return "error";
  case TMsgKind::Warning:
    return "warning";
  case TMsgKind::Information:
    return "information";
  case TMsgKind::Confirmation:
    return "confirmation";
  }
  // Reached only by a value that is no enumerator. With no default label, compilers that check
  // enum switches can point out a kind added later.
  return "?";
}

const char *ButtonsName(TMsgButtons buttons) {
  switch (buttons) {
  case TMsgButtons::OK:
    return "OK";
  case TMsgButtons::YesNo:
    return "Yes/No";
  case TMsgButtons::YesNoCancel:
    return "Yes/No/Cancel";
  }
  return "?";
}

// The quotes make empty strings and stray spaces visible in failure messages.
std::string Quoted(const QString &s) {
  return "\"" + s.toStdString() + "\"";
}

} // namespace

std::string DialogRequestKindName(TDialogRequestKind kind) {
  switch (kind) {
  case TDialogRequestKind::MessageBox:
    return "message box";
  case TDialogRequestKind::AskText:
    return "input box";
  case TDialogRequestKind::OpenFile:
    return "open file dialog";
  case TDialogRequestKind::SaveFile:
    return "save file dialog";
  case TDialogRequestKind::AskPassword:
    return "password prompt";
  case TDialogRequestKind::AskNewPassword:
    return "new password dialog";
  case TDialogRequestKind::AskChoice:
    return "choice box";
  case TDialogRequestKind::ChooseItem:
    return "list to choose from";
  }
  return "?";
}

// Each kind prints only the fields its dialog method fills in; the others still hold their
// defaults and would mislead.
std::string TDialogRequest::Describe() const {
  std::ostringstream out;
  out << DialogRequestKindName(Kind);
  switch (Kind) {
  case TDialogRequestKind::MessageBox:
    // The default button is mentioned only when there is a choice and it is No. A Yes/No
    // confirmation defaulting to No reads "message box (confirmation, Yes/No, default No) title
    // ...", while an OK box never mentions it.
    out << " (" << MsgKindName(MsgKind) << ", " << ButtonsName(Buttons)
        << (Buttons != TMsgButtons::OK && DefaultButton == TMsgDefault::No ? ", default No" : "")
        << ") title " << Quoted(Title) << " text " << Quoted(Text);
    break;
  case TDialogRequestKind::AskText:
    out << " caption " << Quoted(Caption) << " prompt " << Quoted(Prompt) << " default "
        << Quoted(Default);
    break;
  case TDialogRequestKind::OpenFile:
  case TDialogRequestKind::SaveFile:
    out << " title " << Quoted(FileOptions.Title) << " filter " << Quoted(FileOptions.Filter)
        << " extension " << Quoted(FileOptions.DefaultExtension) << " file "
        << Quoted(PresetFileName);
    break;
  case TDialogRequestKind::AskPassword:
    out << " title " << Quoted(Title) << " prompt " << Quoted(Prompt) << " file "
        << Quoted(PasswordFile) << " failure " << Quoted(PasswordFailure);
    break;
  case TDialogRequestKind::AskChoice:
    // Captions are joined into one string, so Save and Discard read "Save|Discard". The default
    // and escape indexes are recorded but not printed.
    out << " (" << MsgKindName(MsgKind) << ") title " << Quoted(Title) << " text " << Quoted(Text)
        << " buttons " << Quoted(Choices.join(QStringLiteral("|")));
    break;
  case TDialogRequestKind::ChooseItem:
    // Only the number of lines is printed, which keeps the message short for long lists; a test
    // can read the lines themselves from Choices.
    out << " title " << Quoted(Title) << " prompt " << Quoted(Prompt) << " lines "
        << Choices.size();
    break;
  case TDialogRequestKind::AskNewPassword:
    out << " title " << Quoted(Title);
    break;
  }
  return out.str();
}

// Leftovers give one failure with their count and the kind at the front, the point where the
// script stalled. ADD_FAILURE does not throw under default settings, and the object has to die
// while its test is still running for the failure to count against that test.
TScriptedDialogs::~TScriptedDialogs() {
  if (!FAnswers.empty())
    ADD_FAILURE() << FAnswers.size()
                  << " queued dialog answer(s) never asked for; the next was for a "
                  << DialogRequestKindName(FAnswers.front().Kind);
}

// The answer is not checked here because the buttons are known only once the box is requested;
// MessageBox does that.
void TScriptedDialogs::QueueMessage(TMsgAnswer answer) {
  FAnswers.push_back({TDialogRequestKind::MessageBox, answer, true, QString()});
}

namespace {
// A template because TAnswer is private to the class: a free function cannot name it, but can
// deduce the queue type and fill an element with braces. std::nullopt gives Confirmed false with
// an empty Value, whereas an empty string stays Confirmed true, so the two remain distinguishable.
template <class TQueue>
void QueueString(TQueue &queue, TDialogRequestKind kind, const std::optional<QString> &value) {
  queue.push_back({kind, TMsgAnswer::Cancel, value.has_value(), value.value_or(QString())});
}
} // namespace

void TScriptedDialogs::QueueText(std::optional<QString> text) {
  QueueString(FAnswers, TDialogRequestKind::AskText, text);
}
void TScriptedDialogs::QueueOpenFile(std::optional<QString> fileName) {
  QueueString(FAnswers, TDialogRequestKind::OpenFile, fileName);
}
void TScriptedDialogs::QueueSaveFile(std::optional<QString> fileName) {
  QueueString(FAnswers, TDialogRequestKind::SaveFile, fileName);
}
void TScriptedDialogs::QueuePassword(std::optional<QString> password) {
  QueueString(FAnswers, TDialogRequestKind::AskPassword, password);
}
void TScriptedDialogs::QueueNewPassword(std::optional<QString> password) {
  QueueString(FAnswers, TDialogRequestKind::AskNewPassword, password);
}

// Any index is accepted here; AskChoice checks it against the captions it receives.
void TScriptedDialogs::QueueChoice(int button) {
  TAnswer answer{TDialogRequestKind::AskChoice, TMsgAnswer::Cancel, true, QString()};
  answer.Index = button;
  FAnswers.push_back(answer);
}

// std::nullopt cancels quietly, as Confirmed is false. Passing -1 is different: it counts as
// confirmed, and ChooseItem then fails the test for a line that does not exist.
void TScriptedDialogs::QueueItem(std::optional<int> index) {
  TAnswer answer{TDialogRequestKind::ChooseItem, TMsgAnswer::Cancel, index.has_value(), QString()};
  answer.Index = index.value_or(-1);
  FAnswers.push_back(answer);
}

// Throws on an empty log since there is no request to refer to. The reference points into a
// vector, so copy the request if another dialog may open while it is in use.
const TDialogRequest &TScriptedDialogs::LastRequest() const {
  if (FRequests.empty())
    throw std::logic_error("LastRequest: no dialog was requested");
  return FRequests.back();
}

// The request is logged before any check, so Requests() also holds the unexpected ones. On false,
// answer keeps what the caller put there and the queue is unchanged.
bool TScriptedDialogs::Take(TDialogRequest request, TAnswer &answer) {
  FRequests.push_back(request);
  if (FAnswers.empty()) {
    ADD_FAILURE() << "unexpected " << request.Describe() << " (no answer queued)";
    return false;
  }
  // A mismatched answer stays at the front. With a save file answer queued, a surprise message box
  // fails the test, but a save dialog opened afterwards still gets its file name.
  if (FAnswers.front().Kind != request.Kind) {
    ADD_FAILURE() << "unexpected " << request.Describe() << " (the next queued answer is for a "
                  << DialogRequestKindName(FAnswers.front().Kind) << ")";
    return false;
  }
  answer = FAnswers.front();
  FAnswers.pop_front();
  return true;
}

// Writes out only for a confirmed answer, so on cancel or mismatch the caller's string keeps its
// old content.
bool TScriptedDialogs::AnswerString(TDialogRequest request, QString &out) {
  // Kind is read here, in a statement of its own, before the request is moved into Take below.
  TAnswer answer{request.Kind, TMsgAnswer::Cancel, false, QString()};
  if (!Take(std::move(request), answer) || !answer.Confirmed)
    return false;
  out = answer.Value;
  return true;
}

TMsgAnswer TScriptedDialogs::MessageBox(QWidget *parent, TMsgKind kind, const QString &title,
                                        const QString &text, TMsgButtons buttons,
                                        TMsgDefault defaultButton) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::MessageBox;
  request.Parent = parent;
  request.MsgKind = kind;
  request.Title = title;
  request.Text = text;
  request.Buttons = buttons;
  request.DefaultButton = defaultButton;
  TAnswer answer{request.Kind, TMsgAnswer::Cancel, false, QString()};
  // An OK box has no Cancel to return, so an unanswered one counts as acknowledged.
  if (!Take(request, answer))
    return buttons == TMsgButtons::OK ? TMsgAnswer::OK : TMsgAnswer::Cancel;
  const TMsgAnswer a = answer.Message;
  // OK fits only an OK box, Yes and No fit both other sets, and Cancel needs YesNoCancel. Cancel
  // queued for a Yes/No box therefore fails the test.
  const bool fits = buttons == TMsgButtons::OK
                        ? a == TMsgAnswer::OK
                        : a == TMsgAnswer::Yes || a == TMsgAnswer::No ||
                              (buttons == TMsgButtons::YesNoCancel && a == TMsgAnswer::Cancel);
  // By now the answer has left the queue; it is still returned as queued after the failure is
  // noted.
  if (!fits)
    ADD_FAILURE() << "queued answer does not fit the buttons of " << request.Describe();
  return a;
}

// Only the default text is recorded; whatever text held on entry is not.
bool TScriptedDialogs::AskText(QWidget *parent, const QString &caption, const QString &prompt,
                               const QString &defaultText, QString &text) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::AskText;
  request.Parent = parent;
  request.Caption = caption;
  request.Prompt = prompt;
  request.Default = defaultText;
  return AnswerString(request, text);
}

bool TScriptedDialogs::OpenFileName(QWidget *parent, const TFileDialogOptions &options,
                                    QString &fileName) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::OpenFile;
  request.Parent = parent;
  request.FileOptions = options;
  // The name is copied before AnswerString may overwrite it, so the request shows what was offered
  // and not what was chosen.
  request.PresetFileName = fileName;
  return AnswerString(request, fileName);
}

bool TScriptedDialogs::SaveFileName(QWidget *parent, const TFileDialogOptions &options,
                                    QString &fileName) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::SaveFile;
  request.Parent = parent;
  request.FileOptions = options;
  request.PresetFileName = fileName;
  return AnswerString(request, fileName);
}

// The password argument's incoming content is not recorded. The reply goes to a local first, so
// password changes only when a non-empty one was confirmed.
bool TScriptedDialogs::AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                                   QString &password, const QString &fileName,
                                   const QString &failure) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::AskPassword;
  request.Parent = parent;
  request.Title = title;
  request.Prompt = prompt;
  request.PasswordFile = fileName;
  request.PasswordFailure = failure;
  // Like the real prompt: an empty password counts as not confirmed.
  QString answer;
  if (!AnswerString(request, answer) || answer.isEmpty())
    return false;
  password = answer;
  return true;
}

bool TScriptedDialogs::AskNewPassword(QWidget *parent, const QString &title, QString &password) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::AskNewPassword;
  request.Parent = parent;
  request.Title = title;
  QString answer;
  // An empty reply is refused here as well, and password is then left as it was.
  if (!AnswerString(request, answer) || answer.isEmpty())
    return false;
  password = answer;
  return true;
}

// Returns an index into buttons. A missing, mismatched or out-of-range answer gives escapeButton,
// as if the user had pressed Escape.
int TScriptedDialogs::AskChoice(QWidget *parent, TMsgKind kind, const QString &title,
                                const QString &text, const QStringList &buttons, int defaultButton,
                                int escapeButton) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::AskChoice;
  request.Parent = parent;
  request.MsgKind = kind;
  request.Title = title;
  request.Text = text;
  request.Choices = buttons;
  request.DefaultChoice = defaultButton;
  request.EscapeChoice = escapeButton;
  TAnswer answer{request.Kind, TMsgAnswer::Cancel, false, QString()};
  if (!Take(request, answer))
    return escapeButton;
  // With three buttons, 0 to 2 are accepted; 3 or -1 fails the test.
  if (answer.Index < 0 || answer.Index >= buttons.size()) {
    ADD_FAILURE() << "queued button " << answer.Index << " does not exist in "
                  << request.Describe();
    return escapeButton;
  }
  return answer.Index;
}

// The incoming index, which a caller may use as a preselection, is not recorded, and it changes
// only on success.
bool TScriptedDialogs::ChooseItem(QWidget *parent, const QString &title, const QString &prompt,
                                  const QStringList &items, int &index) {
  TDialogRequest request;
  request.Kind = TDialogRequestKind::ChooseItem;
  request.Parent = parent;
  request.Title = title;
  request.Prompt = prompt;
  request.Choices = items;
  TAnswer answer{request.Kind, TMsgAnswer::Cancel, false, QString()};
  if (!Take(request, answer) || !answer.Confirmed)
    return false;
  // With an empty list no index is valid, so only a cancelled answer passes without a failure.
  if (answer.Index < 0 || answer.Index >= items.size()) {
    ADD_FAILURE() << "queued line " << answer.Index << " does not exist in " << request.Describe();
    return false;
  }
  index = answer.Index;
  return true;
}

// Bypasses Take: it needs no queued answer and does not appear in Requests().
void TScriptedDialogs::OpenUrl(QWidget *, const QUrl &url) {
  FOpenedUrls.push_back(url);
}
