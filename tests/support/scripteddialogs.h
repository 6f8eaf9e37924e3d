#pragma once
// A dialog seam for tests: answers from a queue filled by the test, and records every request.
// A request the queue does not expect (queue empty, or its front is for another kind of dialog)
// fails the current test with a description of the request and is answered as cancelled.
// Answers left over when the seam is destroyed fail the test too.
//
//   TScriptedDialogs dialogs;
//   dialogs.QueueMessage(TMsgAnswer::Yes);
//   dialogs.QueueSaveFile("/tmp/a.hushleaf");
//   dialogs.QueueNewPassword(std::nullopt);   // the user cancels
//   ... run the command ...
//   EXPECT_EQ(dialogs.Requests()[0].Title, "...");

#include "gui/dialogs/udialogseam.h"

#include <QUrl>

#include <deque>
#include <optional>
#include <string>
#include <vector>

enum class TDialogRequestKind {
  MessageBox,
  AskText,
  OpenFile,
  SaveFile,
  AskPassword,
  AskNewPassword,
  AskChoice,
  ChooseItem
};

std::string DialogRequestKindName(TDialogRequestKind kind);

struct TDialogRequest {
  TDialogRequestKind Kind = TDialogRequestKind::MessageBox;
  QWidget *Parent = nullptr;
  // MessageBox
  TMsgKind MsgKind = TMsgKind::Information;
  QString Title; // also the title of AskPassword / AskNewPassword
  QString Text;
  TMsgButtons Buttons = TMsgButtons::OK;
  TMsgDefault DefaultButton = TMsgDefault::Yes;
  // AskText
  QString Caption, Prompt, Default; // Prompt is also AskPassword's prompt
  // OpenFile / SaveFile
  TFileDialogOptions FileOptions;
  QString PresetFileName; // the file name passed in
  // AskPassword: the file named in the prompt and the failed-attempt line
  QString PasswordFile, PasswordFailure;
  // AskChoice: the button captions with the default and the Escape button; ChooseItem: the lines
  QStringList Choices;
  int DefaultChoice = -1, EscapeChoice = -1;

  std::string Describe() const;
};

class TScriptedDialogs : public IDialogSeam {
public:
  ~TScriptedDialogs() override;

  // An answer per future request, in order.
  void QueueMessage(TMsgAnswer answer);
  // Strings: std::nullopt means the user cancels the dialog.
  void QueueText(std::optional<QString> text);
  void QueueOpenFile(std::optional<QString> fileName);
  void QueueSaveFile(std::optional<QString> fileName);
  void QueuePassword(std::optional<QString> password);
  void QueueNewPassword(std::optional<QString> password);
  // The index of the button pressed, or of the line chosen (std::nullopt: the list is cancelled).
  void QueueChoice(int button);
  void QueueItem(std::optional<int> index);

  const std::vector<TDialogRequest> &Requests() const { return FRequests; }
  const TDialogRequest &LastRequest() const;
  int PendingAnswers() const { return static_cast<int>(FAnswers.size()); }
  // Forgets unused answers (so the destructor does not complain).
  void ClearAnswers() { FAnswers.clear(); }

  TMsgAnswer MessageBox(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                        TMsgButtons buttons, TMsgDefault defaultButton = TMsgDefault::Yes) override;
  bool AskText(QWidget *parent, const QString &caption, const QString &prompt,
               const QString &defaultText, QString &text) override;
  bool OpenFileName(QWidget *parent, const TFileDialogOptions &options, QString &fileName) override;
  bool SaveFileName(QWidget *parent, const TFileDialogOptions &options, QString &fileName) override;
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt, QString &password,
                   const QString &fileName = QString(),
                   const QString &failure = QString()) override;
  bool AskNewPassword(QWidget *parent, const QString &title, QString &password) override;
  int AskChoice(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                const QStringList &buttons, int defaultButton, int escapeButton) override;
  bool ChooseItem(QWidget *parent, const QString &title, const QString &prompt,
                  const QStringList &items, int &index) override;
  // Links are not a question: every one opened is recorded, none is expected in advance.
  void OpenUrl(QWidget *parent, const QUrl &url) override;
  const std::vector<QUrl> &OpenedUrls() const { return FOpenedUrls; }

private:
  struct TAnswer {
    TDialogRequestKind Kind;
    TMsgAnswer Message = TMsgAnswer::Cancel;
    bool Confirmed = false; // false: the user cancels
    QString Value;
    int Index = -1;
  };
  // Records the request and takes the matching answer, or fails the test and returns none.
  bool Take(TDialogRequest request, TAnswer &answer);
  bool AnswerString(TDialogRequest request, QString &out);

  std::vector<TDialogRequest> FRequests;
  std::deque<TAnswer> FAnswers;
  std::vector<QUrl> FOpenedUrls;
};
