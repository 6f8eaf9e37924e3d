// Spell checking: which words are looked at, the real dictionaries, the personal word list, the
// settings key and window, and the editor's context menu.
#include "core/io/ufileio.h"
#include "core/markdown/usynhighlightermarkdown.h"
#include "core/settings/usettings.h"
#include "gui/editor/uhushleafeditor.h"
#include "gui/i18n/umessagesqt.h"
#include "gui/settings/usettingsform.h"
#include "gui/spelling/uhunspelldictionary.h"
#include "gui/spelling/upersonalwordlist.h"
#include "gui/spelling/uspellchecker.h"
#include "gui/spelling/uspelllanguagechoice.h"
#include "gui/spelling/uspellservice.h"
#include "gui/spelling/uspellsettings.h"
#include "gui/spelling/uspellunderliner.h"
#include "support/tempdir.h"

#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QPalette>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <memory>

namespace {

// A word list of a test's own: accepts what it holds, suggests what it is told.
class TListDictionary : public ISpellDictionary {
public:
  // The words become a set, so matching is exact and case-sensitive: a dictionary holding "The"
  // refuses "the". With no suggestion map given, Suggest returns an empty list for any word.
  explicit TListDictionary(QStringList words, QHash<QString, QStringList> suggestions = {})
      : FWords(words.begin(), words.end()), FSuggestions(std::move(suggestions)) {}
  bool Accepts(const QString &word) override { return FWords.contains(word); }
  // A word without an entry gets an empty list, because QHash::value hands back a default-made
  // value for an absent key.
  QStringList Suggest(const QString &word) override { return FSuggestions.value(word); }

private:
  QSet<QString> FWords;
  QHash<QString, QStringList> FSuggestions;
};

// Puts one list dictionary and one personal word list into a real checker. The caller owns the
// result and lends the editor a raw pointer with get().
std::unique_ptr<TSpellChecker> ListChecker(const QStringList &words, const std::string &listFile,
                                           QHash<QString, QStringList> suggestions = {}) {
  std::vector<std::shared_ptr<ISpellDictionary>> dictionaries;
  dictionaries.push_back(std::make_shared<TListDictionary>(words, std::move(suggestions)));
  auto personal = std::make_unique<TPersonalWordList>(listFile);
  // Words saved at listFile by an earlier checker are read in here, which is how a test imitates a
  // restart of the program.
  personal->Load();
  return std::make_unique<TSpellChecker>(std::move(dictionaries), std::move(personal));
}

// The underlined pieces of the editor's text, top to bottom.
QStringList Underlined(const THushleafEditor &editor) {
  QStringList words;
  // Highlighting sits in each block's layout as extra formats, not in the document's own character
  // formats, so the layout is where to look. IsMisspelt separates the spelling ranges from the
  // Markdown ones. A range's start counts from its block, hence mid() on the block's text.
  for (QTextBlock block = editor.document()->begin(); block.isValid(); block = block.next())
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
      if (TSpellUnderliner::IsMisspelt(range.format))
        words.append(block.text().mid(range.start, range.length));
  return words;
}

// Joins the editor to a Markdown highlighter, since the tests expect code spans, fences and link
// targets to be left out of the check. Settings and dictionary folders are shared by the whole
// process, so they are put back around each test.
class Spelling : public testing::Test {
protected:
  void SetUp() override {
    ResetSettingsStore();
    FEditor.SetHighlighter(&FHighlighter);
  }
  void TearDown() override {
    FEditor.SetSpellChecker(nullptr);
    // The folder list is static, so a test that points it at an empty folder would otherwise
    // change what later tests find installed.
    THunspellDictionary::SetFolders({});
    ResetSettingsStore();
  }
  void Show(const QString &text) { FEditor.setPlainText(text); }

  // Members are destroyed in reverse order: the editor goes first, while the highlighter it was
  // given and the home folder still exist.
  TTempHome FHome;
  TSynMarkdownSyn FHighlighter;
  THushleafEditor FEditor;
};

// Runs each text through highlighter and checker together. Where the dictionary is empty no word
// is accepted, so a word absent from the expected list was skipped and not judged right. In "x2
// abc123 snake_case a I _emphss_" just "emphss" is looked at.
TEST_F(Spelling, UnderlinesOnlyTheWordsOfProse) {
  struct TCase {
    const char *Name;
    QString Text;
    QStringList Known; // what the dictionary accepts
    QStringList Underlined;
  };
  // Some cases turn on how a word is cut. "E-Mail-Adrsse" is unknown as a whole, so its parts are
  // judged: "E" is a single letter, "Mail" is known, "Adrsse" is underlined. "E-Mail" known whole
  // passes. "usw." passes because the dictionary holds it with its full stop, while unknown "etc."
  // is underlined without it. The curly apostrophe in "Peter’s" matches the straight one in the
  // dictionary.
  const TCase cases[] = {
      {"plain words", "Plain wrds here", {}, {"Plain", "wrds", "here"}},
      {"code span", "some `cde spn` text", {"some"}, {"text"}},
      {"unclosed code span", "some `cde spn", {}, {"some"}},
      {"fenced block", "```\nfencd cde\n```\naftr", {}, {"aftr"}},
      {"tilde fence", "~~~ info\nfencd\n~~~\naftr", {}, {"aftr"}},
      {"indented block", "para\n\n    indentd cde\n", {}, {"para"}},
      {"bare address", "see https://exmple.com/pth nw", {}, {"see", "nw"}},
      {"other addresses", "mail me@exmple.org www.exmple.org /usr/shre ftp://hst x", {}, {"mail"}},
      {"inline link", "[shwn txt](http://trgt.example) rst", {}, {"rst"}},
      {"autolink", "<https://auto.lnk> ende", {}, {"ende"}},
      {"reference definition", "[rf]: http://trgt.example", {}, {}},
      {"link targets", "[[Trgt Pge]] and [[Othr|shwn wrds]]", {}, {"and", "shwn", "wrds"}},
      {"umlauts and sharp s", "Straße Grösse Übermaß", {"Straße"}, {"Grösse", "Übermaß"}},
      {"apostrophes", "don't Peter’s 'qutd'", {"don't", "Peter's"}, {"qutd"}},
      {"hyphenated words", "well-known E-Mail-Adrsse", {"well", "known", "Mail"}, {"Adrsse"}},
      {"hyphenated word known whole", "E-Mail", {"E-Mail"}, {}},
      {"digits, names and single letters", "x2 abc123 snake_case a I _emphss_", {}, {"emphss"}},
      {"emphasis and headers", "# Hedr\n**bld** and *itlc*", {"and"}, {"Hedr", "bld", "itlc"}},
      {"abbreviation with its full stop", "usw. etc.", {"usw."}, {"etc"}},
  };
  // One file serves all the cases: none of them adds a word, so nothing carries over from one to
  // the next.
  const std::string list = (FHome.Path() / "words.txt").string();
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    auto checker = ListChecker(c.Known, list);
    FEditor.SetSpellChecker(checker.get());
    Show(c.Text);
    EXPECT_EQ(Underlined(FEditor), c.Underlined);
    // This turn's checker dies at the closing brace, so the editor has to let go of it first.
    FEditor.SetSpellChecker(nullptr);
  }
}

TEST_F(Spelling, UnderlinesFollowTyping) {
  auto checker = ListChecker({"the", "cat"}, (FHome.Path() / "words.txt").string());
  FEditor.SetSpellChecker(checker.get());
  Show("the cat");
  EXPECT_TRUE(Underlined(FEditor).isEmpty());
  FEditor.moveCursor(QTextCursor::End);
  // Real key events arrive one character at a time, so the text passes through half-typed words
  // and an open code span. What counts is the end state: "sat" is unknown, and "cde" is inside a
  // finished code span.
  QTest::keyClicks(&FEditor, " sat `cde`");
  EXPECT_EQ(Underlined(FEditor), QStringList{"sat"});
  // Taking the checker away must clear the underlines by itself; the text is not touched in
  // between.
  FEditor.SetSpellChecker(nullptr);
  EXPECT_TRUE(Underlined(FEditor).isEmpty());
}

// Measures the WCAG contrast ratio between underline and background, which asks at least 3:1 for
// graphical marks.
TEST_F(Spelling, TheUnderlineReadsOnLightAndDarkGrounds) {
  for (const bool dark : {false, true}) {
    const QColor ground = dark ? QColor(0x2b, 0x2b, 0x2b) : QColor(Qt::white);
    const QColor line = TSpellUnderliner::UnderlineColor(dark);
    // Relative luminance: each sRGB channel is made linear, then weighted by how bright the eye
    // sees it. White gives 1.0, so a line on it may reach at most 1.05 / 3 - 0.05 = 0.30. The dark
    // ground gives about 0.024, so there the line needs about 0.17 or more.
    const auto luminance = [](const QColor &c) {
      const auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
      };
      return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    const double a = luminance(ground), b = luminance(line);
    // The brighter of the two goes on top, so the same formula serves a dark line on white and a
    // light line on dark.
    EXPECT_GE((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05), 3.0) << dark;
  }
}

TEST_F(Spelling, TheUnderlineFollowsTheEditorsGround) {
  // An empty dictionary makes "wrds" misspelt, so there is one underline to read the colour from.
  auto checker = ListChecker({}, (FHome.Path() / "words.txt").string());
  FEditor.SetSpellChecker(checker.get());
  Show("wrds");
  const auto colour = [this] {
    const QTextBlock block = FEditor.document()->begin();
    for (const QTextLayout::FormatRange &range : block.layout()->formats())
      if (TSpellUnderliner::IsMisspelt(range.format))
        return range.format.underlineColor();
    // Without an underline the result is an invalid colour, so a missing underline fails the
    // comparison instead of passing unnoticed.
    return QColor();
  };
  EXPECT_EQ(colour(), TSpellUnderliner::UnderlineColor(false));
  QPalette dark = FEditor.palette();
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  // Just the palette changes here, not the text, so the editor has to recolour the underlines it
  // already drew.
  FEditor.setPalette(dark);
  EXPECT_EQ(colour(), TSpellUnderliner::UnderlineColor(true));
}

// Real dictionaries, as the install step puts them on the machine.
TEST_F(Spelling, InstalledDictionariesAnswerAndTwoLanguagesWorkTogether) {
  // Open gives a null result for a dictionary it cannot provide, which skips the test on a machine
  // without the packages.
  auto english = THunspellDictionary::Open("en");
  auto german = THunspellDictionary::Open("de");
  if (!english || !german)
    GTEST_SKIP() << "hunspell-en-us or hunspell-de-de is not installed";
  struct TCase {
    QString Word;
    bool English, German;
  };
  // A row with both columns false is a misspelling in either language, such as "Strase"; the
  // combined checker must refuse it as well.
  const TCase cases[] = {
      {"receive", true, false},       {"recieve", false, false}, {"butterfly", true, false},
      {"Schmetterling", false, true}, {"Straße", false, true},   {"Größe", false, true},
      {"Strase", false, false},       {"don't", true, false},    {"well-known", true, false},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Word.toStdString());
    EXPECT_EQ(english->Accepts(c.Word), c.English);
    EXPECT_EQ(german->Accepts(c.Word), c.German);
  }
  EXPECT_TRUE(english->Suggest("recieve").contains("receive"));
  EXPECT_TRUE(german->Suggest("Strase").contains("Straße"));

  // Both pointers are moved from here, so the checks on a single language have to come before this
  // line.
  std::vector<std::shared_ptr<ISpellDictionary>> both{std::move(english), std::move(german)};
  TSpellChecker checker(std::move(both),
                        std::make_unique<TPersonalWordList>((FHome.Path() / "words.txt").string()));
  // One accepting dictionary is enough: English refuses "Straße", German accepts it, so the pair
  // calls it correct.
  for (const TCase &c : cases)
    EXPECT_EQ(checker.IsCorrect(c.Word), c.English || c.German) << c.Word.toStdString();
  // Suggestions of both languages, each once.
  const QStringList suggestions = checker.Suggestions("Strase");
  EXPECT_TRUE(suggestions.contains("Straße"));
  // A set drops duplicates, so equal sizes mean that no suggestion was listed twice.
  EXPECT_EQ(suggestions.size(), QSet<QString>(suggestions.begin(), suggestions.end()).size());
}

TEST_F(Spelling, PersonalWordsArePrivateSurviveARestartAndLiftTheUnderline) {
  // Asked for its file name alone; the list is not loaded here.
  TPersonalWordList defaultList;
  EXPECT_EQ(defaultList.FileName(), GetConfigDir() + "/personal-dictionary.txt");

  const std::string file = defaultList.FileName();
  {
    auto checker = ListChecker({"the"}, file);
    FEditor.SetSpellChecker(checker.get());
    Show("the Zorblat of Quux");
    EXPECT_EQ(Underlined(FEditor), (QStringList{"Zorblat", "of", "Quux"}));
    // The text is not set again afterwards, so the underline has to vanish through the checker
    // telling the editor about the new word.
    checker->AddToDictionary("Zorblat");
    EXPECT_EQ(Underlined(FEditor), (QStringList{"of", "Quux"}));
    FEditor.SetSpellChecker(nullptr);
  }
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask keeps the set-id and sticky bits too, so the mode must be exactly read and write for
  // the owner.
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // Only the added word is in the file, nothing else of the text.
  EXPECT_EQ(ReadWholeFile(file), "Zorblat\n");

  // A list someone opened up to others is private again after the next word.
  ::chmod(file.c_str(), 0644);
  // The file now has mode 0644, and "Zorblat" can be known only from it, since the dictionary
  // holds just "the".
  auto checker = ListChecker({"the"}, file); // a new run reads the list
  FEditor.SetSpellChecker(checker.get());
  Show("the Zorblat of Quux");
  EXPECT_EQ(Underlined(FEditor), (QStringList{"of", "Quux"}));
  checker->AddToDictionary("Quux");
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  // "Quux" was added last but stands first: the list is written in sorted order.
  EXPECT_EQ(ReadWholeFile(file), "Quux\nZorblat\n");
}

TEST_F(Spelling, TheContextMenuOffersSuggestionsAndAddingForAMisspeltWord) {
  // "The" is in the dictionary as well as among the suggestions, so choosing it leaves nothing
  // underlined.
  auto checker =
      ListChecker({"cat", "The"}, (FHome.Path() / "words.txt").string(), {{"Teh", {"The", "Ten"}}});
  FEditor.SetSpellChecker(checker.get());
  FEditor.resize(400, 200);
  Show("Teh cat");
  // Takes the middle of the caret at that position and moves two pixels right, onto the following
  // letter. In "Teh cat" position 1 lies before the "e" and position 5 before the "a", so both
  // points are well inside their words.
  const auto pointAt = [this](int position) {
    QTextCursor cursor(FEditor.document());
    cursor.setPosition(position);
    return FEditor.cursorRect(cursor).center() + QPoint(2, 0);
  };
  // Separators become "-", so one list comparison covers the texts, their order and the grouping.
  const auto texts = [](QMenu *menu) {
    QStringList result;
    for (QAction *action : menu->actions())
      result.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return result;
  };

  // On a right word: the standard menu, nothing of spelling.
  std::unique_ptr<QMenu> plain(FEditor.CreateContextMenu(pointAt(5)));
  EXPECT_FALSE(texts(plain.get()).contains(TranslateQ("spelling.add")));

  std::unique_ptr<QMenu> menu(FEditor.CreateContextMenu(pointAt(1)));
  const QStringList items = texts(menu.get());
  ASSERT_GE(items.size(), 4);
  // Just the first four entries are compared, because the standard menu follows the separator.
  EXPECT_EQ(items.mid(0, 4), (QStringList{"The", "Ten", TranslateQ("spelling.add"), "-"}));
  menu->actions().at(0)->trigger();
  EXPECT_EQ(FEditor.toPlainText(), "The cat");
  EXPECT_TRUE(Underlined(FEditor).isEmpty());
  // A single undo brings "Teh" back, so the replacement has to be one undo step.
  FEditor.undo();
  EXPECT_EQ(FEditor.toPlainText(), "Teh cat");

  // No suggestions: says so; adding the word lifts its underline.
  Show("Teh cat Wrdx");
  std::unique_ptr<QMenu> none(FEditor.CreateContextMenu(pointAt(10)));
  const QStringList noneItems = texts(none.get());
  ASSERT_GE(noneItems.size(), 2);
  EXPECT_EQ(noneItems.mid(0, 2),
            (QStringList{TranslateQ("spelling.nosuggestions"), TranslateQ("spelling.add")}));
  // The entry is a notice, not a command, so it is disabled and adding moves up to index 1.
  EXPECT_FALSE(none->actions().at(0)->isEnabled());
  none->actions().at(1)->trigger();
  EXPECT_EQ(Underlined(FEditor), QStringList{"Teh"});
}

TEST_F(Spelling, TheSettingsKeyChoosesTheLanguages) {
  struct TCase {
    std::string Language; // the interface language setting
    std::string Stored;   // the spell.languages line; "-" for none
    QStringList Expected;
  };
  // With no line or an empty value the interface language decides, as "de" with no line gives
  // German. Stored lists come back in a fixed order, so "de,en" yields en, de. In "fr, de" the
  // unsupported "fr" is dropped and the space ignored. "none" means no language at all.
  const TCase cases[] = {
      {"system", "-", {"en"}},       {"de", "-", {"de"}},           {"en", "", {"en"}},
      {"de", "en,de", {"en", "de"}}, {"en", "de,en", {"en", "de"}}, {"en", "none", {}},
      {"en", "fr, de", {"de"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Language + " / " + c.Stored);
    std::string text = "language=" + c.Language + "\ntheme=System\n";
    // "-" leaves the line out, while an empty string writes the key with nothing after it; the two
    // are separate cases.
    if (c.Stored != "-")
      text += "spell.languages=" + c.Stored + "\n";
    WriteWholeFile(GetSettingsFileName(), text);
    // The file was written behind the store's back, so the store is reset to make the next read
    // use it.
    ResetSettingsStore();
    EXPECT_EQ(GetSpellLanguages(), c.Expected);
  }
  // An empty choice needs a word of its own, since an empty value would fall back to the interface
  // language.
  SetSpellLanguages({});
  EXPECT_EQ(GetStoredValue("spell.languages"), "none");
  SetSpellLanguages({"en", "de"});
  EXPECT_EQ(GetStoredValue("spell.languages"), "en,de");
}

TEST_F(Spelling, TheSettingsWindowShowsStoresAndSaysWhatIsNotInstalled) {
  // No spelling key is written, so the German interface alone decides which box starts out
  // checked.
  WriteWholeFile(GetSettingsFileName(), "language=de\ntheme=System\n");
  ResetSettingsStore();
  {
    TSettingsForm form(nullptr);
    auto *choice = form.findChild<TSpellLanguageChoice *>();
    ASSERT_NE(choice, nullptr);
    for (const QString language : {"en", "de"}) {
      QCheckBox *box = choice->Box(language);
      ASSERT_NE(box, nullptr);
      EXPECT_FALSE(box->accessibleName().isEmpty());
    }
    choice->Load();
    // GTEST_SKIP leaves the whole test function, so the half about missing dictionaries below is
    // skipped too.
    if (!choice->Box("de")->isEnabled() || !choice->Box("en")->isEnabled())
      GTEST_SKIP() << "hunspell-en-us or hunspell-de-de is not installed";
    EXPECT_FALSE(choice->Box("en")->isChecked());
    EXPECT_TRUE(choice->Box("de")->isChecked());
    // Unchanged: nothing is written, the interface language stays the default.
    choice->Store();
    EXPECT_EQ(GetStoredValue("spell.languages"), "");
    choice->Box("en")->setChecked(true);
    choice->Store();
    EXPECT_EQ(GetStoredValue("spell.languages"), "en,de");
  }

  // Without dictionaries the choice is kept but cannot be changed, and says why.
  TTempDir empty;
  // Set before the second form is built, so its boxes find no dictionary in either language.
  THunspellDictionary::SetFolders({QString::fromStdString(empty.Path().string())});
  TSettingsForm form(nullptr);
  auto *choice = form.findChild<TSpellLanguageChoice *>();
  choice->Load();
  for (const QString language : {"en", "de"}) {
    QCheckBox *box = choice->Box(language);
    EXPECT_FALSE(box->isEnabled());
    // Still checked, because "en,de" was stored by the first form; a missing dictionary must not
    // look like a choice against the language.
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(box->text(),
              TranslateFmtQ("settings.spelling.missing",
                            TranslateQ(language == "en" ? "settings.language.english"
                                                        : "settings.language.german")));
  }
  // Storing from disabled boxes must not lose the languages, or opening the settings without
  // dictionaries would wipe the user's choice.
  choice->Store();
  EXPECT_EQ(GetStoredValue("spell.languages"), "en,de");
}

TEST_F(Spelling, TheProgramsCheckerFollowsTheSettingsAndAMissingDictionaryTurnsItOff) {
  TSpellService &service = TSpellService::Instance();
  SetSpellLanguages({"en"});
  // The service follows the changed setting by itself; the wait makes sure it has finished before
  // Checker() is asked.
  service.WaitReady();
  if (!THunspellDictionary::Installed("en"))
    GTEST_SKIP() << "hunspell-en-us is not installed";
  ASSERT_NE(service.Checker(), nullptr);
  EXPECT_TRUE(service.Checker()->IsCorrect(u"receive"));
  EXPECT_FALSE(service.Checker()->IsCorrect(u"Schmetterling"));

  SetSpellLanguages({});
  service.WaitReady();
  // Spelling switched off shows as a null checker, the same value as for a missing dictionary
  // below.
  EXPECT_EQ(service.Checker(), nullptr);

  // A language whose dictionary is missing: no checker, and the editor types as ever.
  TTempDir empty;
  THunspellDictionary::SetFolders({QString::fromStdString(empty.Path().string())});
  SetSpellLanguages({"de"});
  service.WaitReady();
  EXPECT_EQ(service.Checker(), nullptr);
  // Hands the null checker to the editor, which has to accept it and go on typing without
  // underlines.
  FEditor.SetSpellChecker(service.Checker());
  Show("Ein Satz");
  FEditor.moveCursor(QTextCursor::End);
  QTest::keyClicks(&FEditor, " mehr");
  EXPECT_EQ(FEditor.toPlainText(), "Ein Satz mehr");
  EXPECT_TRUE(Underlined(FEditor).isEmpty());
  THunspellDictionary::SetFolders({});
}

} // namespace
