// Qt's own texts follow the program's language: standard buttons, the input box, the file
// dialog and key names are German in a German session and English otherwise; our windows'
// buttons and titles come from the catalogue in both.
#include "core/i18n/umessages.h"
#include "core/settings/usettings.h"
#include "gui/about/uformabout.h"
#include "gui/dialogs/udesktopseam.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/i18n/uqttranslations.h"
#include "gui/mainwindow/mainform.h"
#include "gui/search/usearchform.h"
#include "gui/settings/usettingsform.h"
#include "support/scripteddialogs.h"
#include "support/tempdir.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Only looks for the file and loads nothing, so it can be asked before any translator is
// installed.
bool HaveGermanQtTexts() {
  return QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                       QStringLiteral("/qtbase_de.qm"));
}

// GTEST_SKIP returns from the function it stands in, so this is a macro for use directly in a test
// body; inside a helper function it would end only the helper and the test would run on.
#define SKIP_WITHOUT_GERMAN_QT_TEXTS()                                                             \
  if (!HaveGermanQtTexts())                                                                        \
  GTEST_SKIP() << "qtbase_de.qm is missing from "                                                  \
               << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString()                 \
               << " (Debian package qt6-translations-l10n)"

// A button's text as the user reads it: without the accelerator marker.
QString Shown(const QAbstractButton *button) {
  // A missing button gives "(none)", so it shows up as a failed comparison instead of a crash.
  // Otherwise "&Yes" becomes "Yes".
  return button ? QString(button->text()).remove(QLatin1Char('&')) : QStringLiteral("(none)");
}

// What Qt's dialogs show, in whatever language is installed now.
struct TQtTexts {
  // The expected values are filled in by position, and all fields have the same type: a field
  // added or moved here must be moved in both lists of the test below too, or texts are silently
  // compared with the wrong ones.
  QString Yes, No, Cancel, InputOK, InputCancel, FileCancel, Shortcut, Date;
};

// Builds fresh dialogs at each call, so that no text made under the language loaded before can be
// returned.
TQtTexts CurrentQtTexts() {
  TQtTexts texts;
  QMessageBox box;
  TDesktopSeam::SetUpMessageBox(box, TMsgKind::Confirmation, QStringLiteral("T"),
                                QStringLiteral("Save?"), TMsgButtons::YesNoCancel);
  texts.Yes = Shown(box.button(QMessageBox::Yes));
  texts.No = Shown(box.button(QMessageBox::No));
  texts.Cancel = Shown(box.button(QMessageBox::Cancel));

  QInputDialog input;
  input.show(); // the input box makes its buttons when first shown
  const auto *inputButtons = input.findChild<QDialogButtonBox *>();
  texts.InputOK = Shown(inputButtons ? inputButtons->button(QDialogButtonBox::Ok) : nullptr);
  texts.InputCancel =
      Shown(inputButtons ? inputButtons->button(QDialogButtonBox::Cancel) : nullptr);
  input.hide();

  QFileDialog files;
  // A native dialog belongs to the desktop and has no Qt button box to find; this makes Qt build
  // its own widgets.
  files.setOption(QFileDialog::DontUseNativeDialog);
  const auto *fileButtons = files.findChild<QDialogButtonBox *>();
  texts.FileCancel = Shown(fileButtons ? fileButtons->button(QDialogButtonBox::Cancel) : nullptr);

  texts.Shortcut = QKeySequence(QStringLiteral("Ctrl+S")).toString(QKeySequence::NativeText);
  // QLocale() is the program's default locale, so this text shows whether loading a language
  // switched the date format along with the translator.
  texts.Date = QLocale().toString(QDate(2026, 12, 16), QLocale::LongFormat);
  return texts;
}

class QtTranslations : public testing::Test {
protected:
  ~QtTranslations() override {
    // Translator, default locale and catalogue are shared by the whole process. The destructor
    // also runs after a failed or skipped test, so the next one starts in English either way.
    LoadQtTranslations("en");
    ResetSettingsStore();
    LoadLanguage("en");
  }
};

TEST_F(QtTranslations, QtTextsAreGermanOnlyForGerman) {
  // Outside German the date keeps the system's format, whatever that is on the test machine, so
  // the expected text is worked out here and not written down as an English one.
  const QString systemDate = QLocale::system().toString(QDate(2026, 12, 16), QLocale::LongFormat);
  const TQtTexts english = {"Yes", "No", "Cancel", "OK", "Cancel", "Cancel", "Ctrl+S", systemDate};
  const TQtTexts german = {"Ja",        "Nein",      "Abbrechen", "OK",
                           "Abbrechen", "Abbrechen", "Strg+S",    "Mittwoch, 16. Dezember 2026"};
  const bool haveGerman = HaveGermanQtTexts();
  // Switching back and forth, and loading twice: one translator at a time.
  const struct {
    const char *Code;
    bool German;
  } steps[] = {{"en", false}, {"de", true}, {"de", true}, {"en", false},
               {"fr", false}, {"de", true}, {"en", false}};
  for (const auto &step : steps) {
    // Without the German file the steps left are en, en, fr, en, which still check the English
    // texts.
    if (step.German && !haveGerman)
      continue;
    // "fr" has to succeed as well, although it shows the English texts.
    EXPECT_TRUE(LoadQtTranslations(step.Code)) << step.Code;
    const TQtTexts got = CurrentQtTexts();
    const TQtTexts &want = step.German ? german : english;
    EXPECT_EQ(got.Yes, want.Yes) << step.Code;
    EXPECT_EQ(got.No, want.No) << step.Code;
    EXPECT_EQ(got.Cancel, want.Cancel) << step.Code;
    EXPECT_EQ(got.InputOK, want.InputOK) << step.Code;
    EXPECT_EQ(got.InputCancel, want.InputCancel) << step.Code;
    EXPECT_EQ(got.FileCancel, want.FileCancel) << step.Code;
    EXPECT_EQ(got.Shortcut, want.Shortcut) << step.Code;
    EXPECT_EQ(got.Date, want.Date) << step.Code;
  }
  // Stands last so that the English steps have run by now; a failure they recorded still counts as
  // a failure, not as a skip.
  SKIP_WITHOUT_GERMAN_QT_TEXTS();
}

TEST_F(QtTranslations, MainWindowLoadsQtTextsForTheStoredLanguage) {
  SKIP_WITHOUT_GERMAN_QT_TEXTS();
  TTempHome home;
  TScriptedDialogs seam;
  // German comes before each of the other settings, so "system" and "en" must replace German texts
  // that are really installed, not just leave English ones alone.
  for (const auto &[language, yes] : {std::pair{"de", "Ja"}, std::pair{"system", "Yes"},
                                      std::pair{"de", "Ja"}, std::pair{"en", "Yes"}}) {
    ResetSettingsStore();
    SetLanguage(language);
    // Resetting again after the language is stored makes the window start from the stored setting.
    ResetSettingsStore();
    TMainForm form(&seam, {});
    EXPECT_EQ(CurrentQtTexts().Yes, yes) << language;
  }
}

TEST_F(QtTranslations, OurWindowsButtonsAndTitlesComeFromTheCatalogue) {
  for (const char *language : {"en", "de"}) {
    // Only the catalogue changes here while Qt's own texts stay English, so a German "Abbrechen"
    // on a button cannot have come from Qt. That is also why this test needs no qtbase_de.qm.
    LoadLanguage(language);
    const QString ok = TranslateQ("button.ok"), cancel = TranslateQ("button.cancel");
    TSearchForm search(nullptr, nullptr);
    EXPECT_EQ(search.findChild<QPushButton *>("ButtonClose")->text(), cancel) << language;
    TSettingsForm settings(nullptr);
    EXPECT_EQ(settings.findChild<QPushButton *>("ButtonOK")->text(), ok) << language;
    EXPECT_EQ(settings.findChild<QPushButton *>("ButtonCancel")->text(), cancel) << language;
    TFormAbout about(nullptr);
    EXPECT_EQ(about.windowTitle(), TranslateQ("about.title")) << language;
  }
  // What a German user reads; English keeps the captions it always had.
  LoadLanguage("de");
  // The loop compares windows with the catalogue and would pass even if both languages held the
  // same words; these literals pin the words themselves.
  EXPECT_EQ(TranslateQ("button.cancel"), "Abbrechen");
  EXPECT_EQ(TranslateQ("about.title"), QString::fromUtf8("Über"));
  LoadLanguage("en");
  EXPECT_EQ(TranslateQ("button.ok"), "OK");
  EXPECT_EQ(TranslateQ("button.cancel"), "Cancel");
  EXPECT_EQ(TranslateQ("about.title"), "About");
}

} // namespace
