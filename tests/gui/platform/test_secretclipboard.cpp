// The clipboard that forgets: a secret copied through TSecretClipboard leaves the clipboard after
// its delay and when the program ends, unless something else was copied since.
#include "gui/platform/usecretclipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

QString ClipboardText() {
  return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

// Waits (without a time limit that matters) until the copy's timer has run.
bool WaitUntilForgotten(const TSecretClipboard &clipboard) {
  // Runs the event loop while waiting, so the timer can fire. Returns false if the copy is still
  // pending after 10 seconds.
  return QTest::qWaitFor([&clipboard] { return !clipboard.Pending(); }, 10000);
}

TEST(SecretClipboard, TheCopyCarriesTheHintThatKeepsItOutOfClipboardHistories) {
  TSecretClipboard clipboard;
  // A delay of 0 starts no timer, so nothing can clear the copy during the checks.
  clipboard.Copy("s3cret", 0ms);
  const QMimeData *mime = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
  ASSERT_NE(mime, nullptr);
  EXPECT_EQ(mime->text(), "s3cret");
  EXPECT_EQ(mime->data("x-kde-passwordManagerHint"), QByteArray("secret"));
  EXPECT_TRUE(clipboard.ClipboardHoldsCopy());
}

TEST(SecretClipboard, TheCopyLeavesTheClipboardAfterItsDelay) {
  TSecretClipboard clipboard;
  clipboard.Copy("s3cret", 20ms);
  EXPECT_EQ(ClipboardText(), "s3cret");
  EXPECT_TRUE(clipboard.ClearScheduled());
  ASSERT_TRUE(WaitUntilForgotten(clipboard));
  EXPECT_TRUE(ClipboardText().isEmpty());
}

TEST(SecretClipboard, WhatWasCopiedSinceStays) {
  TSecretClipboard clipboard;
  clipboard.Copy("s3cret", 20ms);
  // Replaces the clipboard's content without the keeper being told, as another program's copy
  // would.
  QGuiApplication::clipboard()->setText("copied since", QClipboard::Clipboard);
  EXPECT_FALSE(clipboard.ClipboardHoldsCopy());
  // The timer still runs its course and the keeper lets go of its copy, but it must leave the
  // newer text alone.
  ASSERT_TRUE(WaitUntilForgotten(clipboard));
  EXPECT_EQ(ClipboardText(), "copied since");
}

TEST(SecretClipboard, ANewCopyReplacesTheLastAndItsTimer) {
  TSecretClipboard clipboard;
  clipboard.Copy("first", 20ms);
  // With no delay of its own, the second copy would show a timer left over from the first as still
  // scheduled.
  clipboard.Copy("second", 0ms);
  EXPECT_FALSE(clipboard.ClearScheduled());
  EXPECT_EQ(ClipboardText(), "second");
  clipboard.Forget();
  EXPECT_TRUE(ClipboardText().isEmpty());
}

TEST(SecretClipboard, ADelayOfZeroKeepsTheCopyUntilTheEnd) {
  {
    TSecretClipboard clipboard;
    clipboard.Copy("s3cret", 0ms);
    EXPECT_FALSE(clipboard.ClearScheduled());
    EXPECT_TRUE(clipboard.Pending());
    EXPECT_EQ(ClipboardText(), "s3cret");
  }
  // The destructor clears a copy that is still on the clipboard.
  EXPECT_TRUE(ClipboardText().isEmpty()) << "taken off when its keeper goes";
}

TEST(SecretClipboard, TheProgramsCopyLeavesTheClipboardWhenTheApplicationQuits) {
  // The shared instance outlives this test, so the clearing seen below comes from the application
  // quitting and not from a destructor.
  TSecretClipboard::Instance().Copy("s3cret", 0ms);
  EXPECT_EQ(ClipboardText(), "s3cret");
  // Runs the application's event loop to its end, as main() does, and carries on afterwards.
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  // The queued quit() ends this loop, and the copy has to be gone by the time it returns.
  QCoreApplication::exec();
  EXPECT_TRUE(ClipboardText().isEmpty());
  EXPECT_FALSE(TSecretClipboard::Instance().Pending());
}

TEST(SecretClipboard, AtTheEndSomethingElseOnTheClipboardStays) {
  TSecretClipboard::Instance().Copy("s3cret", 0ms);
  // The keeper still has its copy pending here, but the clipboard no longer holds it, so quitting
  // must not clear it.
  QGuiApplication::clipboard()->setText("mine", QClipboard::Clipboard);
  QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
  QCoreApplication::exec();
  EXPECT_EQ(ClipboardText(), "mine");
}

} // namespace
