// Nothing left behind: a notebook holding a unique marker is opened (its password typed into the
// real prompt), edited, searched for the marker and then closed with File > New, or locked.
// Afterwards neither the marker nor the password is anywhere in this process's memory, in UTF-8 or
// in UTF-16.
//
// The test keeps its own hands clean (see support/memoryscan.h): marker and password exist here
// only masked; the notebook file is written by a child process; the password and the search text
// reach the program one key press at a time.
#include "core/crypto/usecret.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookfile.h"
#include "core/security/usecurity.h"
#include "core/settings/usettings.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/mainwindow/mainform.h"
#include "gui/mainwindow/ulockwidget.h"
#include "support/memoryscan.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"
#include "support/whendialogopens.h"
#include "support/wipingfront.h"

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
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt, QString &password,
                   const QString &fileName, const QString &failure) override {
    return ::AskPassword(parent, title, prompt, password, fileName, failure);
  }
};

// Types text into a widget key by key; the plain characters exist one at a time.
void TypeMasked(QWidget *widget, const TMaskedText &text) {
  for (std::size_t i = 0; i < text.Size(); ++i)
    QTest::keyClick(widget, text.At(i));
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
      SaveNotebookFile(model, fileName, TSecret(PlainString(password)));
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

// The notebook the scenario works on: its marker and password, masked, and the file a child
// process wrote.
struct TScenario {
  TMaskedText Marker = MaskedRandomText(24);
  TMaskedText Password = MaskedRandomText(12);
  std::string FileName;
};

// What must be gone, in both encodings.
void ExpectGone(const TScenario &s) {
  const struct {
    const char *Name;
    TMaskedText Needle;
  } needles[] = {
      {"marker (UTF-8)", s.Marker},
      {"marker (UTF-16)", s.Marker.Utf16()},
      {"password (UTF-8)", s.Password},
      {"password (UTF-16)", s.Password.Utf16()},
  };
  for (const auto &n : needles) {
    const std::vector<TMemoryHit> hits = FindInOwnMemory(n.Needle);
    EXPECT_TRUE(hits.empty()) << n.Name << " found " << hits.size()
                              << " time(s):" << Describe(hits);
  }
}

class MemoryScan : public testing::Test {
protected:
  void SetUp() override {
    HUSHLEAF_REQUIRE_WIPING_FRONT();
    HardenProcess();
    ASSERT_FALSE(ProcessIsDumpable());
    ResetSettingsStore();
    LoadLanguage("en");
    Scenario.FileName = Home.Path() / "secret.hushleaf";
    ASSERT_TRUE(WriteNotebookInChild(Scenario.FileName, Scenario.Marker, Scenario.Password));
    Form = std::make_unique<TMainForm>(&Seam, QStringList());
    Form->show();
  }
  void TearDown() override { Form.reset(); }

  // Opens the notebook (typing the password into the real prompt), edits the marker's entry and
  // searches for the marker; then the scan must see marker and password.
  void OpenEditAndSearch() {
    const TMaskedText &password = Scenario.Password;
    WhenDialogOpens([&password](QDialog &prompt) {
      auto *field = prompt.findChild<QLineEdit *>("EditPassword");
      ASSERT_NE(field, nullptr);
      TypeMasked(field, password);
      QTest::keyClick(field, Qt::Key_Return);
    });
    Seam.QueueOpenFile(QString::fromStdString(Scenario.FileName));
    Form->findChild<QAction *>("ActionOpen")->trigger();
    ASSERT_EQ(Form->Model()->Root()->ChildCount(), 2);
    TEntryTreeNode *entry = Form->Model()->Root()->GetChild(1);
    ASSERT_EQ(Scenario.Marker.CountIn(reinterpret_cast<const uint8_t *>(entry->Content.data()),
                                      entry->Content.size()),
              1u)
        << "the notebook opened";

    Form->SelectEntry(entry, true);
    auto *editor = Form->findChild<THushleafEditor *>("FEditor");
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, "edited");
    ASSERT_TRUE(Form->Modified());

    Form->SelectEntry(Form->Model()->Root()->GetChild(0), false);
    const TMaskedText &marker = Scenario.Marker;
    WhenDialogOpens([&marker](QDialog &search) {
      auto *field = search.findChild<QLineEdit *>("EditSearch");
      ASSERT_NE(field, nullptr);
      TypeMasked(field, marker);
      QTest::keyClick(field, Qt::Key_Return);
    });
    Form->findChild<QAction *>("ActionSearch")->trigger();
    ASSERT_EQ(Form->CurrentEntry(), entry) << "the search found the marker";
    SettleEvents();

    // The scan sees them while the notebook is open: it would see them afterwards.
    EXPECT_FALSE(FindInOwnMemory(Scenario.Marker, 1).empty());
    EXPECT_FALSE(FindInOwnMemory(Scenario.Marker.Utf16(), 1).empty());
    EXPECT_FALSE(FindInOwnMemory(Scenario.Password, 1).empty());
  }

  TTempHome Home;
  TScenario Scenario;
  TRealPromptSeam Seam;
  std::unique_ptr<TMainForm> Form;
};

TEST_F(MemoryScan, NothingOfANotebookIsLeftAfterOpenEditSearchAndNew) {
  OpenEditAndSearch();
  // File > New, not saving the changes.
  Seam.QueueMessage(TMsgAnswer::No);
  Form->findChild<QAction *>("ActionNew")->trigger();
  ASSERT_FALSE(Form->Modified());
  SettleEvents();
  ExpectGone(Scenario);
}

TEST_F(MemoryScan, NothingOfANotebookIsLeftWhileItIsLocked) {
  OpenEditAndSearch();
  Form->findChild<QAction *>("ActionLock")->trigger();
  ASSERT_TRUE(Form->IsLocked());
  SettleEvents();
  ExpectGone(Scenario);

  // The password typed into the lock's field brings it all back.
  auto *field = Form->findChild<TLockWidget *>()->findChild<QLineEdit *>("EditPassword");
  TypeMasked(field, Scenario.Password);
  QTest::keyClick(field, Qt::Key_Return);
  ASSERT_FALSE(Form->IsLocked());
  EXPECT_TRUE(Form->Modified());
  EXPECT_FALSE(FindInOwnMemory(Scenario.Marker, 1).empty());
}

} // namespace
