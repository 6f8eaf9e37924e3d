// Error details in the error boxes: the English catalogue gives exactly the core's own message
// (what hushleaf-cli prints too); the German one gives every part in German, file names kept.
#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/usecret.h"
#include "core/i18n/umessages.h"
#include "core/io/ufileio.h"
#include "core/notebook/udatamodel.h"
#include "core/passwordgen/upasswordgenerator.h"
#include "gui/i18n/englishwords.h"
#include "gui/platform/ucorebridge.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cerrno>
#include <cstring>
#include <functional>
#include <locale.h>
#include <string.h>
#include <system_error>

namespace {

struct TErrorCase {
  const char *Name;
  // Runs the failing operation in folder; the file name it names, if any, goes to fileName.
  // The file name goes to fileName only when the message names it.
  std::function<void(const TTempDir &folder, std::string &fileName)> Fail;
  const char *GermanPart; // what a German reader finds in the detail
};

// Where the Base64 body of an armored text starts.
std::size_t BodyStart(const std::string &armored) {
  const std::string marker = "-----BEGIN-----";
  return armored.find_first_not_of("\r\n", armored.find(marker) + marker.size());
}

std::string ArmoredWithVersion2() {
  std::string armored = EncryptArmoredFile("<xml/>", "pw");
  // The first two Base64 characters carry the version byte: "AQ" is 1, "Ag" is 2.
  armored.replace(BodyStart(armored), 2, "Ag");
  return armored;
}

const TErrorCase ErrorCases[] = {
    {"MissingNotebook",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("gone.hushleaf");
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "Datei oder Verzeichnis nicht gefunden"},
    {"NotebookIsAFolder",
     [](const TTempDir &dir, std::string &name) {
       name = dir.Path().string();
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "Ist ein Verzeichnis"},
    {"WrongPassword",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       TDataModel().SaveToFile(name, TSecret("right"));
       TDataModel().LoadFromFile(name, TSecret("wrong"));
     },
     "falsches Passwort"},
    {"NoMarkers",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, "just some text\n");
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "Kennzeilen"},
    {"NothingBetweenTheMarkers",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       std::string armored = EncryptArmoredFile("<xml/>", "pw");
       const std::size_t body = BodyStart(armored);
       armored.replace(body, armored.find("-----END") - body, "\n");
       WriteWholeFile(name, armored);
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "kein verschlüsselter Inhalt"},
    {"UnknownVersion",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, ArmoredWithVersion2());
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "Formatversion: 2"},
    {"InvalidXml",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, EncryptArmoredFile("<xml><entries><entry>", "pw"));
       TDataModel().LoadFromFile(name, TSecret("pw"));
     },
     "Ungültiges XML"},
    {"SaveIntoMissingFolder",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("gone/n.hushleaf");
       TDataModel().SaveToFile(name, TSecret("pw"));
     },
     "kann nicht geschrieben werden: Datei oder Verzeichnis nicht gefunden"},
    {"TextFileMissing",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("gone.txt");
       ReadWholeFile(name);
     },
     "Datei oder Verzeichnis nicht gefunden"},
    {"TextFileIntoMissingFolder",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("gone/t.txt");
       ReplaceFileAtomically(name, "x");
     },
     "nicht gefunden"},
    {"PasswordOfLengthZero",
     [](const TTempDir &, std::string &) { TPasswordGenerator().Generate(0); },
     "Passwortlänge muss größer als 0"},
};

// The message with the file name taken out: names are the user's, in any language.
QString WithoutName(const QString &text, const std::string &fileName) {
  return fileName.empty() ? text : QString(text).remove(FileNameFromLocal(fileName));
}

class ErrorDetails : public testing::Test {
protected:
  ~ErrorDetails() override { LoadLanguage("en"); }
};

TEST_F(ErrorDetails, EnglishIsTheCoresMessageAndGermanIsGerman) {
  const QSet<QString> englishOnly = EnglishOnlyWords();
  for (const TErrorCase &row : ErrorCases) {
    SCOPED_TRACE(row.Name);
    TTempDir dir;
    std::string fileName;
    try {
      row.Fail(dir, fileName);
      ADD_FAILURE() << "no error";
    } catch (const std::exception &e) {
      LoadLanguage("en");
      EXPECT_EQ(ErrorText(e).toStdString(), e.what());
      LoadLanguage("de");
      const QString german = ErrorText(e);
      EXPECT_TRUE(german.contains(QString::fromUtf8(row.GermanPart))) << german.toStdString();
      EXPECT_TRUE(german.contains(FileNameFromLocal(fileName))) << german.toStdString();
      EXPECT_EQ(EnglishIn(WithoutName(german, fileName), englishOnly), "") << german.toStdString();
    }
  }
}

// Every OS reason in the table, in both languages: English as the C library says it.
TEST_F(ErrorDetails, FileErrorsOfEveryReason) {
  const QSet<QString> englishOnly = EnglishOnlyWords();
  const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  ASSERT_NE(c, locale_t(0));
  const int codes[] = {ENOENT, EACCES,  EPERM,        EISDIR, ENOTDIR, ENOSPC, EDQUOT, EROFS,
                       EIO,    ELOOP,   ENAMETOOLONG, EFBIG,  EBUSY,   ENOMEM, EEXIST, EINVAL,
                       EMFILE, ETXTBSY, EXDEV,        ESTALE, ENODEV,  ENXIO};
  for (const int code : codes) {
    SCOPED_TRACE(code);
    for (const char *head : {"Cannot read /n/a", "Cannot write /n/a", "/n/a"}) {
      const std::system_error error(code, std::generic_category(), head);
      LoadLanguage("en");
      EXPECT_EQ(ErrorText(error).toStdString(), std::string(head) + ": " + strerror_l(code, c));
      LoadLanguage("de");
      const QString german = ErrorText(error);
      EXPECT_TRUE(german.contains(QStringLiteral("/n/a"))) << german.toStdString();
      EXPECT_FALSE(german.contains(u'!')) << german.toStdString();
      EXPECT_EQ(EnglishIn(german, englishOnly), "") << german.toStdString();
    }
  }
  freelocale(c);
}

// The XML parser's every complaint has a German text.
TEST_F(ErrorDetails, EveryXmlParserMessage) {
  const QSet<QString> englishOnly = EnglishOnlyWords();
  for (int status = pugi::status_ok; status <= pugi::status_no_document_element; ++status) {
    pugi::xml_parse_result parsed;
    parsed.status = static_cast<pugi::xml_parse_status>(status);
    const std::runtime_error error(std::string("Invalid XML: ") + parsed.description() +
                                   " (at byte 17)");
    LoadLanguage("en");
    EXPECT_EQ(ErrorText(error).toStdString(), error.what());
    LoadLanguage("de");
    const QString german = ErrorText(error);
    EXPECT_TRUE(german.startsWith(QStringLiteral("Ungültiges XML: "))) << german.toStdString();
    EXPECT_TRUE(german.endsWith(QStringLiteral("(bei Byte 17)"))) << german.toStdString();
    EXPECT_EQ(EnglishIn(german, englishOnly), "") << german.toStdString();
  }
}

// Reasons of the file module's own come from the catalogue when the error is raised; the words
// around the file name are translated here.
TEST_F(ErrorDetails, ReasonsOfTheFileModuleKeepTheirText) {
  for (const auto &[language, expected] :
       {std::pair{"en", "Cannot read /n/a: not a regular file"},
        std::pair{"de", "/n/a kann nicht gelesen werden: keine gewöhnliche Datei"}}) {
    LoadLanguage(language);
    const EFileError error(EINVAL, "Cannot read /n/a", Translate("file.error.notregular"));
    EXPECT_EQ(ErrorText(error), QString::fromUtf8(expected));
  }
}

// A catalogue that lacks the error texts shows the message as it came.
TEST_F(ErrorDetails, ACatalogueWithoutErrorTextsShowsTheMessage) {
  TTempDir lang;
  WriteWholeFile(lang.File("Messages.properties"), "button.ok=OK\n");
  LoadLanguageFrom(lang.Path().string() + "/", "en");
  const std::system_error error(ENOENT, std::generic_category(), "Cannot read /n/a");
  EXPECT_EQ(ErrorText(error).toStdString(), error.what());
}

// A message of no known shape is shown as it came, in either language.
TEST_F(ErrorDetails, UnknownMessagesPassUnchanged) {
  for (const char *language : {"en", "de"}) {
    LoadLanguage(language);
    EXPECT_EQ(ErrorText(std::runtime_error("Something odd: 42")), "Something odd: 42");
    EXPECT_EQ(ErrorText(std::system_error(ECHILD, std::generic_category(), "/x")).toStdString(),
              std::system_error(ECHILD, std::generic_category(), "/x").what());
  }
}

} // namespace
