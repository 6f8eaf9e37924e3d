// Nothing left behind: a notebook holding a unique marker is opened (its password typed into the
// real prompt), edited, searched for the marker and then closed with File > New. Afterwards neither
// the marker nor the password is anywhere in this process's memory, in UTF-8 or in UTF-16.
//
// The test keeps its own hands clean (see support/memoryscan.h): marker and password exist here
// only masked; the notebook file is written by a child process; the password and the search text
// reach the program one key press at a time.
#include "core/crypto/usecret.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/security/usecurity.h"
#include "core/settings/usettings.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/editor/usynedit.h"
#include "gui/mainwindow/mainform.h"
#include "support/memoryscan.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextCursor>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The scripted seam, except that the password prompt is the real one, typed into.
class TRealPromptSeam : public TScriptedDialogs {
public:
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                   QString &password) override {
    return ::AskPassword(parent, title, prompt, password);
  }
};

// Types text into a widget key by key; the plain characters exist one at a time.
void TypeMasked(QWidget *widget, const TMaskedText &text) {
  for (std::size_t i = 0; i < text.Size(); ++i)
    QTest::keyClick(widget, text.At(i));
}

void WhenDialogOpens(std::function<void(QDialog &)> act) {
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

// Writes a notebook whose second entry carries the marker in its title and body, from a child
// process: the plain marker and password never exist in this one.
bool WriteNotebookInChild(const std::string &fileName, const TMaskedText &marker,
                          const TMaskedText &password) {
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 1;
    try {
      TDataModel model;
      const std::string plain = PlainString(marker);
      TEntryTreeNode *entry = model.AddNode(nullptr, "Entry " + plain);
      model.SetNodeContent(entry, "First line\nThe marker " + plain + " sits here.\nLast line");
      model.SaveToFile(fileName, TSecret(PlainString(password)));
      status = 0;
    } catch (...) {
    }
    ::_exit(status);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string Describe(const std::vector<TMemoryHit> &hits) {
  std::string text;
  for (const TMemoryHit &hit : hits) {
    char address[32];
    std::snprintf(address, sizeof address, "%#lx", static_cast<unsigned long>(hit.Address));
    text += std::string("\n  at ") + address + " in " + hit.Mapping;
  }
  return text;
}

// Lets Qt finish what it deferred (deleteLater, posted events), as the event loop would.
void SettleEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

TEST(MemoryScan, NothingOfANotebookIsLeftAfterOpenEditSearchAndNew) {
  if (!WipingFreeLinked())
    GTEST_SKIP() << "a sanitizer build brings its own allocator";
  HardenProcess();
  ASSERT_FALSE(ProcessIsDumpable());
  TTempHome home;
  ResetSettingsStore();
  LoadLanguage("en");

  const TMaskedText marker = MaskedRandomText(24);
  const TMaskedText password = MaskedRandomText(12);
  const std::string fileName = home.Path() / "secret.hushleaf";
  ASSERT_TRUE(WriteNotebookInChild(fileName, marker, password));

  TRealPromptSeam seam;
  TMainForm form(&seam, {});
  form.show();

  // Open, typing the password into the prompt.
  WhenDialogOpens([&password](QDialog &prompt) {
    auto *field = prompt.findChild<QLineEdit *>("EditPassword");
    ASSERT_NE(field, nullptr);
    TypeMasked(field, password);
    QTest::keyClick(field, Qt::Key_Return);
  });
  seam.QueueOpenFile(QString::fromStdString(fileName));
  form.findChild<QAction *>("ActionOpen")->trigger();
  ASSERT_EQ(form.Model()->Root()->ChildCount(), 2);
  TEntryTreeNode *entry = form.Model()->Root()->GetChild(1);
  ASSERT_EQ(marker.CountIn(reinterpret_cast<const uint8_t *>(entry->Content.data()),
                           entry->Content.size()),
            1u)
      << "the notebook opened";

  // Edit the marker's entry.
  form.SelectEntry(entry, true);
  auto *editor = form.findChild<THushleafEditor *>("FEditor");
  editor->moveCursor(QTextCursor::End);
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClicks(editor, "edited");
  ASSERT_TRUE(form.Modified());

  // Search for the marker and go to the hit.
  form.SelectEntry(form.Model()->Root()->GetChild(0), false);
  WhenDialogOpens([&marker](QDialog &search) {
    auto *field = search.findChild<QLineEdit *>("EditSearch");
    ASSERT_NE(field, nullptr);
    TypeMasked(field, marker);
    QTest::keyClick(field, Qt::Key_Return);
  });
  form.findChild<QAction *>("ActionSearch")->trigger();
  ASSERT_EQ(form.CurrentEntry(), entry) << "the search found the marker";
  SettleEvents();

  // The scan sees them while the notebook is open: it would see them afterwards.
  EXPECT_FALSE(FindInOwnMemory(marker, 1).empty());
  EXPECT_FALSE(FindInOwnMemory(marker.Utf16(), 1).empty());
  EXPECT_FALSE(FindInOwnMemory(password, 1).empty());

  // File > New, not saving the changes.
  seam.QueueMessage(TMsgAnswer::No);
  form.findChild<QAction *>("ActionNew")->trigger();
  ASSERT_FALSE(form.Modified());
  SettleEvents();

  const struct {
    const char *Name;
    TMaskedText Needle;
  } needles[] = {
      {"marker (UTF-8)", marker},
      {"marker (UTF-16)", marker.Utf16()},
      {"password (UTF-8)", password},
      {"password (UTF-16)", password.Utf16()},
  };
  for (const auto &n : needles) {
    const std::vector<TMemoryHit> hits = FindInOwnMemory(n.Needle);
    EXPECT_TRUE(hits.empty()) << n.Name << " found " << hits.size()
                              << " time(s):" << Describe(hits);
  }
}

} // namespace
