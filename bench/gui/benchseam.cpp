/*
 * Answers the window's dialogs from queues, so that a command runs through without a user. A
 * prompt that has a queue takes its front entry and reports acceptance; when that queue is empty,
 * or the prompt has none, the program aborts. Open and save dialogs share one queue and both
 * password prompts another, so entries must be queued in the order a command asks for them.
 */
#include "benchseam.h"

#include <QUrl>

#include <cstdio>
#include <cstdlib>

namespace {

// The queue must not be empty, as front() on an empty deque is undefined; callers check first.
template <class T> T Take(std::deque<T> &queue) {
  T value = queue.front();
  queue.pop_front();
  return value;
}

} // namespace

void TBenchSeam::Unexpected(const std::string &what, const QString &detail) {
  std::fprintf(stderr, "benchmark: unexpected %s: %s\n", what.c_str(),
               detail.toLocal8Bit().constData());
  // Not returning lets callers go on to Take without an else, and lets AskChoice and ChooseItem
  // end without a return value.
  std::abort();
}

TMsgAnswer TBenchSeam::MessageBox(QWidget *, TMsgKind, const QString &, const QString &text,
                                  TMsgButtons, TMsgDefault) {
  if (FAnswers.empty())
    Unexpected("message box", text);
  return Take(FAnswers);
}

bool TBenchSeam::AskText(QWidget *, const QString &caption, const QString &, const QString &,
                         QString &text) {
  if (FTexts.empty())
    Unexpected("input box", caption);
  text = Take(FTexts);
  return true;
}

bool TBenchSeam::OpenFileName(QWidget *, const TFileDialogOptions &, QString &fileName) {
  if (FFileNames.empty())
    Unexpected("open dialog", fileName);
  fileName = Take(FFileNames);
  return true;
}

bool TBenchSeam::SaveFileName(QWidget *, const TFileDialogOptions &, QString &fileName) {
  if (FFileNames.empty())
    Unexpected("save dialog", fileName);
  fileName = Take(FFileNames);
  return true;
}

bool TBenchSeam::AskPassword(QWidget *, const QString &title, const QString &, QString &password,
                             const QString &, const QString &failure) {
  // A benchmark that gets a password wrong measures nothing.
  if (FPasswords.empty() || !failure.isEmpty())
    Unexpected("password prompt", title + failure);
  password = Take(FPasswords);
  return true;
}

bool TBenchSeam::AskNewPassword(QWidget *, const QString &title, QString &password) {
  return AskPassword(nullptr, title, QString(), password);
}

int TBenchSeam::AskChoice(QWidget *, TMsgKind, const QString &title, const QString &,
                          const QStringList &, int, int) {
  Unexpected("choice", title);
}

bool TBenchSeam::ChooseItem(QWidget *, const QString &title, const QString &, const QStringList &,
                            int &) {
  Unexpected("list", title);
}

void TBenchSeam::OpenUrl(QWidget *, const QUrl &url) {
  Unexpected("link", url.toString());
}
