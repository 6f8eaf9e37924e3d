#pragma once
// The dialog seam of the window benchmarks: answers from a queue the benchmark fills before each
// command. A question nobody queued an answer for ends the program with a message, since a
// benchmark that measures a different command than it names is worse than none.

#include "gui/dialogs/udialogseam.h"

#include <deque>
#include <string>

class TBenchSeam : public IDialogSeam {
public:
  void QueueText(const QString &text) { FTexts.push_back(text); }
  void QueueAnswer(TMsgAnswer answer) { FAnswers.push_back(answer); }
  void QueueFileName(const QString &fileName) { FFileNames.push_back(fileName); }
  void QueuePassword(const QString &password) { FPasswords.push_back(password); }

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
  void OpenUrl(QWidget *parent, const QUrl &url) override;

private:
  [[noreturn]] static void Unexpected(const std::string &what, const QString &detail);

  std::deque<QString> FTexts, FFileNames, FPasswords;
  std::deque<TMsgAnswer> FAnswers;
};
