// Every window as the user meets it, in English and in German: no English word in a German
// window, no catalogue key shown, no label cut short, one accelerator per letter in every menu,
// and a name for screen readers on every control that takes the focus.
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryhistory.h"
#include "core/notebook/uentrytreenode.h"
#include "core/settings/usettings.h"
#include "gui/about/uformabout.h"
#include "gui/dialogs/udesktopseam.h"
#include "gui/dialogs/uencryptpasswordform.h"
#include "gui/dialogs/upasswordpromptform.h"
#include "gui/history/uhistorywindow.h"
#include "gui/i18n/englishwords.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/mainwindow/mainform.h"
#include "gui/passwordgen/upasswordgenform.h"
#include "gui/search/usearchform.h"
#include "gui/settings/usettingsform.h"
#include "gui/textcrypt/uencryptionform.h"
#include "gui/trash/utrashwindow.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QtMath>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <vector>

namespace {

// Runs a modal dialog that open() starts, and looks at it once it shows; then closes it.
void WithModalDialog(const std::function<void()> &open,
                     const std::function<void(QWidget *)> &look) {
  // Stays false when no modal dialog is up as the timer fires, so a case whose dialog never opens
  // fails below instead of passing without a look.
  bool seen = false;
  // The timer has to be set before open() runs, because open() blocks in the dialog's own event
  // loop. A zero timer fires as soon as that loop turns. The lambda may capture locals by
  // reference because they live on this stack frame while open() is blocked.
  QTimer::singleShot(0, [&] {
    QWidget *dialog = QApplication::activeModalWidget();
    if (!dialog)
      return;
    seen = true;
    look(dialog);
    // Closing the dialog ends its event loop, which lets open() return. Without it the test would
    // hang at the call to open().
    dialog->close();
  });
  open();
  EXPECT_TRUE(seen) << "no dialog showed";
}

// A window's texts as a user (or a screen reader) meets them, each with where it was found.
std::vector<std::pair<QString, QString>> TextsOf(QWidget *window) {
  std::vector<std::pair<QString, QString>> texts;
  // Empty texts are dropped here, so callers can add every property without asking first. The
  // first half of a pair reads like "EditSearch.placeholder" and serves failure messages.
  auto add = [&texts](const QObject *where, const char *what, const QString &text) {
    if (!text.isEmpty())
      texts.emplace_back(where->objectName() + QLatin1Char('.') + QLatin1String(what), text);
  };
  add(window, "title", window->windowTitle());
  // findChildren goes down through all levels but leaves out the window itself, so the window is
  // put in front to have its own tool tip, names and actions read too.
  QList<QWidget *> widgets = window->findChildren<QWidget *>();
  widgets.prepend(window);
  for (QWidget *w : widgets) {
    add(w, "toolTip", w->toolTip());
    add(w, "accessibleName", w->accessibleName());
    add(w, "accessibleDescription", w->accessibleDescription());
    if (auto *label = qobject_cast<QLabel *>(w))
      add(w, "text", label->text());
    if (auto *button = qobject_cast<QAbstractButton *>(w))
      add(w, "text", button->text());
    // The placeholder is read but not the typed content, so sample input such as an entry's title
    // does not count as a text of the interface.
    if (auto *edit = qobject_cast<QLineEdit *>(w))
      add(w, "placeholder", edit->placeholderText());
    // Every item is read, not just the current one, since the user sees the others on opening the
    // list.
    if (auto *combo = qobject_cast<QComboBox *>(w))
      for (int i = 0; i < combo->count(); ++i)
        add(w, "item", combo->itemText(i));
    if (auto *list = qobject_cast<QListWidget *>(w))
      for (int i = 0; i < list->count(); ++i)
        add(w, "item", list->item(i)->text());
    if (auto *menu = qobject_cast<QMenu *>(w))
      add(w, "title", menu->title());
    // An action that sits in several widgets is listed once for each of them. The repeats do no
    // harm because each text is checked by itself.
    for (const QAction *action : w->actions()) {
      add(action, "text", action->text());
      add(action, "toolTip", action->toolTip());
      add(action, "statusTip", action->statusTip());
    }
  }
  return texts;
}

// The letter after each menu's accelerator markers, per menu, for the menus and the menu bar.
std::map<QString, std::vector<QChar>> AcceleratorsOf(QWidget *window) {
  // Keyed by object name, so menus that share a name also share one list of letters. A menu
  // without accelerators still gets an entry, with an empty list.
  std::map<QString, std::vector<QChar>> result;
  QList<QWidget *> menus;
  for (QMenu *menu : window->findChildren<QMenu *>())
    menus << menu;
  // A menu bar is not a QMenu, so the search above does not find it and it needs its own.
  for (QMenuBar *bar : window->findChildren<QMenuBar *>())
    menus << bar;
  for (QWidget *menu : menus) {
    std::vector<QChar> &letters = result[menu->objectName()];
    for (const QAction *action : menu->actions()) {
      // Separators and hidden actions cannot be chosen by a letter, so they cannot clash with
      // another action.
      if (action->isSeparator() || !action->isVisible())
        continue;
      const QString text = action->menu() ? action->menu()->title() : action->text();
      // The bound i + 1 < size keeps text[i + 1] valid: a lone "&" at the end gives no letter, and
      // an empty text skips the loop.
      for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
          continue;
        // A doubled "&&" is a literal ampersand and no marker. Letters are folded to lower case so
        // that "&Save" and "&sort" count as the same key.
        if (text[i + 1] != u'&')
          letters.push_back(text[i + 1].toLower());
        // Steps over the character after the marker. In "A && &B" the first "&" skips the second,
        // and "&B" then gives b; without the step, "&&B" would wrongly give b as well.
        ++i;
      }
    }
  }
  return result;
}

// One window to visit. Show has to keep the window alive until look returns, and has to call look
// exactly once, because the German test compares the number of visits with the size of the table.
struct TWindowCase {
  const char *Name;
  // Shows the window and hands it to look while it is up.
  std::function<void(TScriptedDialogs &, const std::function<void(QWidget *)> &)> Show;
};

// Sample names, dates and contents are in German where they can end up in a text that TextsOf
// reads, since the German test would otherwise take them for untranslated words.
const TWindowCase
    Windows
        [] =
            {
                {"main window",
                 [](TScriptedDialogs &seam, const std::function<void(QWidget *)> &look) {
                   TMainForm form(&seam, {});
                   // Triggered before the look, because the test of unlabelled controls searches
                   // this window for FPreview.
                   form.findChild<QAction *>("ActionPreview")->trigger();
                   look(&form);
                 }},
                {"trash window",
                 [](TScriptedDialogs &seam, const std::function<void(QWidget *)> &look) {
                   TMainForm form(&seam, {});
                   form.SelectEntry(form.Model()->Root()->GetChild(0), false);
                   // The answer has to be queued before the delete action is triggered: trigger()
                   // runs the connected code at once, and the scripted seam stands in for the user
                   // there.
                   seam.QueueMessage(TMsgAnswer::Yes);
                   form.findChild<QAction *>("ActionDelete")->trigger();
                   form.findChild<QAction *>("ActionTrash")->trigger();
                   // The trash window is found as a child of the main form, so the form has to
                   // stay in scope until look is done.
                   look(form.findChild<TTrashWindow *>());
                 }},
                {"text encryption window",
                 [](TScriptedDialogs &seam, const std::function<void(QWidget *)> &look) {
                   TEncryptionForm form(seam);
                   // The form lives on the stack. With delete-on-close left on, closing it would
                   // delete an object that was not made with new.
                   form.setAttribute(Qt::WA_DeleteOnClose, false);
                   look(&form);
                 }},
                {"search window",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   // The model outlives the dialog because WithModalDialog returns after the
                   // dialog has closed.
                   TDataModel model;
                   WithModalDialog(
                       [&] { ShowSearchDialog(nullptr, &model); },
                       [&](QWidget *dialog) {
                         // With "no hits" in the list.
                         dialog->findChild<QLineEdit *>("EditSearch")->setText("zzzqqq");
                         look(dialog);
                       });
                 }},
                {"settings window",
                 [](TScriptedDialogs &seam, const std::function<void(QWidget *)> &look) {
                   WithModalDialog([&] { ShowSettingsDialog(nullptr, &seam); }, look);
                 }},
                {"password generator",
                 [](TScriptedDialogs &seam, const std::function<void(QWidget *)> &look) {
                   WithModalDialog([&] { ShowPasswordGenerator(nullptr, &seam); }, look);
                 }},
                {"password prompt",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QString password;
                   WithModalDialog(
                       [&] {
                         AskPassword(nullptr, TranslateQ("password.decrypt.title"),
                                     TranslateQ("password.decrypt.label"), password);
                       },
                       look);
                 }},
                {"password prompt after a failed attempt",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QString password;
                   WithModalDialog(
                       [&] {
                         AskPassword(nullptr, TranslateQ("password.decrypt.title"),
                                     TranslateQ("password.decrypt.label"), password,
                                     QStringLiteral("/home/anna/Tagebuch.hushleaf"),
                                     TranslateQ("password.decrypt.wrong"));
                       },
                       look);
                 }},
                {"password prompt of a backup",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QString password;
                   const QString prompt = QString::fromStdString(TranslateFmt(
                       "password.decrypt.backup",
                       {"Tagebuch.hushleaf", "Donnerstag, 17. Dezember 2026 23:59:59"}));
                   WithModalDialog(
                       [&] {
                         AskPassword(nullptr, TranslateQ("password.decrypt.title"), prompt,
                                     password);
                       },
                       look);
                 }},
                {"wrong password box",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QMessageBox box;
                   // The box gets its texts from the same set-up function the desktop seam offers,
                   // but it is not run with exec(). ForEachWindow shows it without blocking, so no
                   // timer is needed here.
                   TDesktopSeam::SetUpMessageBox(box, TMsgKind::Error, QString(),
                                                 TranslateQ("lock.wrongpassword"), TMsgButtons::OK);
                   look(&box);
                 }},
                {"notebook changed elsewhere box",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QMessageBox box;
                   TDesktopSeam::SetUpChoiceBox(
                       box, TMsgKind::Warning, TranslateQ("dialog.changed.title"),
                       TranslateFmtQ("dialog.changed.message", QStringLiteral("Tagebuch.hushleaf")),
                       {TranslateQ("dialog.changed.merge"), TranslateQ("dialog.changed.saveas"),
                        TranslateQ("button.cancel")},
                       0, 2);
                   look(&box);
                 }},
                {"entry title box",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QInputDialog box;
                   // "Welcome" may stay English: it is the field's content, which TextsOf does not
                   // read.
                   TDesktopSeam::SetUpInputBox(box, TranslateQ("nodetitle.edit.title"),
                                               TranslateQ("nodetitle.label"),
                                               QStringLiteral("Welcome"));
                   look(&box);
                 }},
                {"new password dialog",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   QString password;
                   WithModalDialog(
                       [&] {
                         AskNewPassword(nullptr, TranslateQ("password.encrypt.title"), password);
                       },
                       look);
                 }},
                {"history window",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   TEntryTreeNode entry("Einkauf");
                   entry.Content = "Milch\nBrot\n";
                   entry.History = {TEntryVersion(1700000000, "Einkäufe", "Milch\n")};
                   // Made with new and deleted by hand after the look, while entry is still in
                   // scope.
                   auto *window = new THistoryWindow(entry, nullptr);
                   window->List()->setCurrentItem(window->List()->topLevelItem(1));
                   look(window);
                   delete window;
                 }},
                {"about window",
                 [](TScriptedDialogs &, const std::function<void(QWidget *)> &look) {
                   TFormAbout form(nullptr);
                   look(&form);
                 }},
};

// Language and settings are shared by the whole process, so the fixture resets the settings before
// and after each test and puts the language back to English for whatever runs next.
class InterfaceTexts : public testing::Test {
protected:
  // Home is a member, so it is constructed before this body and destroyed after the destructor's
  // body. Both resets therefore run while it exists.
  InterfaceTexts() { ResetSettingsStore(); }
  ~InterfaceTexts() override {
    ResetSettingsStore();
    LoadLanguage("en");
  }
  // Runs look over every window in language (the main window reads it from the settings).
  void ForEachWindow(const char *language,
                     const std::function<void(const char *, QWidget *)> &look) {
    // The setting is written once for the whole walk, while the catalogue is loaded again before
    // each window, so every window is built with its texts in this language.
    SetLanguage(language);
    for (const TWindowCase &window : Windows) {
      LoadLanguage(language);
      // A fresh seam for each window keeps answers queued for one case from reaching the next.
      TScriptedDialogs seam;
      // The window is shown before the look so that visibility and sizes mean something. For a
      // modal dialog, which is already up, show() changes nothing.
      window.Show(seam, [&](QWidget *w) {
        w->show();
        look(window.Name, w);
      });
      seam.ClearAnswers();
    }
  }
  TTempHome Home;
};

TEST_F(InterfaceTexts, NoEnglishWordAndNoCatalogueKeyInAGermanWindow) {
  // Worked out once, before the walk, because it reads and splits both catalogue files.
  const QSet<QString> englishOnly = EnglishOnlyWords();
  // Matches a dotted key between exclamation marks, such as "!button.cancel!". An ordinary
  // "Fertig!" does not match, as it has neither the leading mark nor a dot between two parts.
  const QRegularExpression markedKey(QStringLiteral("![a-z0-9]+(\\.[a-z0-9]+)+!"));
  int windows = 0;
  ForEachWindow("de", [&](const char *name, QWidget *window) {
    ++windows;
    for (const auto &[where, text] : TextsOf(window)) {
      SCOPED_TRACE(std::string(name) + ": " + where.toStdString());
      EXPECT_EQ(EnglishIn(text, englishOnly), "") << text.toStdString();
      EXPECT_FALSE(markedKey.match(text).hasMatch()) << text.toStdString();
    }
  });
  // Guards against a case that never calls look, whose texts would otherwise go unchecked without
  // a failure.
  EXPECT_EQ(windows, static_cast<int>(std::size(Windows)));
}

// Why label's text does not fit the room the label has in its window (empty when it fits). The
// text is measured in the label's own font, whatever font the machine gives it.
std::string CutShort(QLabel *label, QWidget *window) {
  // Applies the style first, since it can still change the font and margins that are measured
  // below.
  label->ensurePolished();
  const QString text = label->text();
  // A label that shows a picture has no text to measure, and an empty one always fits.
  if (text.isEmpty() || !label->pixmap().isNull())
    return {};
  // contentsRect leaves out the frame but not the label's own margin, so that is taken off each
  // side: a margin of 4 turns 100x20 into 92x12.
  const int margin = label->margin();
  const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
  QSize needed;
  // Follows the choice QLabel makes itself: text in the automatic format is drawn as rich text
  // when it looks like it. Measuring such text as plain would count its tags as letters.
  if (label->textFormat() == Qt::RichText ||
      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
    QTextDocument document;
    // A QTextDocument has a margin of its own by default, which would make every rich text seem
    // larger than it is.
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    document.setHtml(text);
    // With wrapping, the width is fixed and the height grows. The ideal width can still exceed the
    // room when a single word is too long to break.
    if (label->wordWrap())
      document.setTextWidth(room.width());
    // Rounded up, because a text 100.2 pixels wide does not fit into 100.
    needed = QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
  } else {
    // A wrapping label is measured at the width it has. Otherwise the width is set so large that
    // it does not limit the text and the result is the text's natural size.
    const int wrap = label->wordWrap() ? Qt::TextWordWrap : 0;
    const int width = label->wordWrap() ? room.width() : 100000;
    // TextShowMnemonic treats "&" as a marker, as the label does, so it adds no width of its own.
    needed = QFontMetrics(label->font())
                 .boundingRect(QRect(0, 0, width, 100000),
                               Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | wrap, text)
                 .size();
  }
  // Collects both kinds of trouble, so one message can say, for example, that a label needs
  // 120x16, has 100x16 and also lies outside a parent.
  std::string why;
  if (needed.width() > room.width() || needed.height() > room.height())
    why = "needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
          ", has " + std::to_string(room.width()) + "x" + std::to_string(room.height());
  // The label itself lies inside each widget around it, up to its window.
  for (QWidget *outer = label->parentWidget(); outer && outer != window->parentWidget();
       outer = outer->parentWidget()) {
    // The label's rectangle in the coordinates of the surrounding widget. At x 90 with a width of
    // 20 it sticks out of a parent 100 wide, even if its text fits the label. The walk ends after
    // the window itself has been checked.
    const QRect inOuter(label->mapTo(outer, QPoint(0, 0)), label->size());
    if (!outer->rect().contains(inOuter))
      why += " lies outside " + outer->objectName().toStdString();
  }
  return why;
}

TEST_F(InterfaceTexts, NoLabelIsCutShortAtTheDefaultSize) {
  for (const char *language : {"en", "de"}) {
    int labels = 0;
    ForEachWindow(language, [&](const char *name, QWidget *window) {
      // Lets pending layout and resize events run after show(), so that labels have their final
      // sizes before they are measured.
      QApplication::processEvents();
      for (QLabel *label : window->findChildren<QLabel *>()) {
        // Labels hidden inside the window, such as those on a page not on top, may not have been
        // laid out yet, so their sizes say nothing.
        if (!label->isVisibleTo(window))
          continue;
        ++labels;
        EXPECT_EQ(CutShort(label, window), "")
            << language << ", " << name << ": " << label->objectName().toStdString() << " \""
            << label->text().toStdString() << "\"";
      }
    });
    // The walk met the windows' labels (a walk that finds none proves nothing).
    EXPECT_GT(labels, 20) << language;
  }
}

TEST_F(InterfaceTexts, EveryMenuGivesEachAcceleratorOnce) {
  for (const char *language : {"en", "de"}) {
    ForEachWindow(language, [&](const char *name, QWidget *window) {
      for (const auto &[menu, letters] : AcceleratorsOf(window)) {
        // Counted afresh for each menu: two menus may use the same letter, but one menu may not
        // use it twice. A window without menus gives an empty map and passes.
        std::map<QChar, int> count;
        for (QChar letter : letters)
          ++count[letter];
        for (const auto &[letter, n] : count)
          EXPECT_EQ(n, 1) << language << ", " << name << ", menu " << menu.toStdString() << ": \""
                          << QString(letter).toStdString() << "\" is given " << n << " times";
      }
    });
  }
}

TEST_F(InterfaceTexts, EveryControlThatTakesTheFocusHasAnAccessibleName) {
  for (const char *language : {"en", "de"}) {
    ForEachWindow(language, [&](const char *name, QWidget *window) {
      // The focus policy is tested as a bit mask: StrongFocus contains the TabFocus bit and is
      // checked, while ClickFocus alone is skipped because the Tab key does not reach it.
      for (QWidget *w : window->findChildren<QWidget *>()) {
        // Qt's inner parts (a spin box's field) are announced as their control.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) ||
            w->objectName().startsWith(QStringLiteral("qt_")))
          continue;
        // Qt keeps and owns the interface, so it must not be deleted here.
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(w);
        // A failed ASSERT leaves the lambda, not the test: the rest of this window is skipped and
        // the walk goes on with the next one.
        ASSERT_NE(access, nullptr) << name << ": " << w->objectName().toStdString();
        // Asks for what a screen reader would be told, not for the accessibleName property, so a
        // name Qt derives from a button's text or a buddy label counts too.
        const QString accessibleName = access->text(QAccessible::Name);
        EXPECT_FALSE(accessibleName.trimmed().isEmpty())
            << language << ", " << name << ": " << w->metaObject()->className() << " "
            << w->objectName().toStdString();
        // An accelerator marker left in the name would reach the screen reader as a character.
        EXPECT_FALSE(accessibleName.contains(u'&')) << accessibleName.toStdString();
      }
    });
  }
}

// The controls a screen reader cannot name from a label: name and description from the catalogue.
TEST_F(InterfaceTexts, UnlabelledControlsAreNamedFromTheCatalogue) {
  // Window has to equal a Name in the Windows table and Control has to be the widget's object
  // name. A misspelt window matches nothing and shows up in the count at the end.
  struct TNamed {
    const char *Window, *Control, *NameKey;
  };
  const TNamed named[] = {
      {"main window", "FEditor", "access.editor.name"},
      {"main window", "FTreeView", "access.tree.name"},
      {"main window", "FPreview", "access.preview.name"},
      {"search window", "EditSearch", "access.search.field.name"},
      {"search window", "ListResults", "access.search.list.name"},
      {"password generator", "EditResult", "access.passwordgen.result.name"},
      {"text encryption window", "FEditor", "access.encryption.editor.name"},
  };
  for (const char *language : {"en", "de"}) {
    int found = 0;
    ForEachWindow(language, [&](const char *name, QWidget *window) {
      for (const TNamed &row : named) {
        // Compared as strings, because comparing the two char pointers would compare addresses.
        if (std::string(row.Window) != name)
          continue;
        auto *control = window->findChild<QWidget *>(row.Control);
        ASSERT_NE(control, nullptr) << row.Control;
        QAccessibleInterface *access = QAccessible::queryAccessibleInterface(control);
        // The expected name is translated inside the walk, when ForEachWindow has already loaded
        // the language that the window was built in.
        EXPECT_EQ(access->text(QAccessible::Name), TranslateQ(row.NameKey))
            << language << ", " << name << ": " << row.Control;
        // The generator's result field is checked for its name alone; the other controls need a
        // description as well.
        if (std::string(row.Control) != "EditResult") {
          EXPECT_FALSE(access->text(QAccessible::Description).isEmpty()) << row.Control;
        }
        ++found;
      }
    });
    // Each row has to be met once per language. This also fails when an ASSERT above left a window
    // early.
    EXPECT_EQ(found, static_cast<int>(std::size(named))) << language;
  }
}

} // namespace
