#pragma once
// Acting on a modal dialog from a test: the dialog's own event loop is running by then.

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

// Acts on the dialog once its modal loop runs; a dialog left open is closed so the test ends.
inline void WhenDialogOpens(std::function<void(QDialog &)> act) {
  QTimer::singleShot(0, [act] {
    auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
    if (dialog->isVisible()) {
      ADD_FAILURE() << "the dialog is still open";
      dialog->reject();
    }
  });
}
