// Error details in the error boxes, worded from what the errors carry: the English catalogue gives
// exactly the core's own message (what hushleaf-cli prints too); the German one gives every part
// in German, file names kept.
#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/usecret.h"
#include "core/i18n/umessages.h"
#include "core/io/ufileio.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "core/passwordgen/upasswordgenerator.h"
#include "gui/i18n/englishwords.h"
#include "gui/platform/ucorebridge.h"
#include "support/tempdir.h"

#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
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

void Load(const std::string &fileName, const char *password) {
  TDataModel model;
  LoadNotebookFile(model, fileName, TSecret(password));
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
       Load(name, "pw");
     },
     "Datei oder Verzeichnis nicht gefunden"},
    {"NotebookIsAFolder",
     [](const TTempDir &dir, std::string &name) {
       name = dir.Path().string();
       Load(name, "pw");
     },
     "Ist ein Verzeichnis"},
    {"WrongPassword",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       SaveNotebookFile(TDataModel(), name, TSecret("right"));
       Load(name, "wrong");
     },
     "falsches Passwort"},
    {"NoMarkers",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, "just some text\n");
       Load(name, "pw");
     },
     "Kennzeilen"},
    {"NothingBetweenTheMarkers",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       std::string armored = EncryptArmoredFile("<xml/>", "pw");
       const std::size_t body = BodyStart(armored);
       armored.replace(body, armored.find("-----END") - body, "\n");
       WriteWholeFile(name, armored);
       Load(name, "pw");
     },
     "kein verschlüsselter Inhalt"},
    {"UnknownVersion",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, ArmoredWithVersion2());
       Load(name, "pw");
     },
     "Formatversion: 2"},
    {"InvalidXml",
     [](const TTempDir &dir, std::string &) {
       const std::string name = dir.File("n.hushleaf");
       WriteWholeFile(name, EncryptArmoredFile("<xml><entries><entry>", "pw"));
       Load(name, "pw");
     },
     "Ungültiges XML"},
    {"SaveIntoMissingFolder",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("gone/n.hushleaf");
       SaveNotebookFile(TDataModel(), name, TSecret("pw"));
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
    {"BackupIntoAFile",
     [](const TTempDir &dir, std::string &name) {
       name = dir.File("in the way");
       WriteWholeFile(name, "");
       WriteBackup(name + "/sub", dir.File("n.hushleaf"), "bytes", 3, 0);
     },
     "Ordner"},
    {"NotebookTooDeep",
     [](const TTempDir &, std::string &name) {
       name = "/n/deep.hushleaf";
       throw ENotebookTooDeep(name, 1000);
     },
     "verschachtelt"},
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

// Every OS reason in the table, for every operation, in both languages: English as the C library
// says it.
TEST_F(ErrorDetails, FileErrorsOfEveryReason) {
  const QSet<QString> englishOnly = EnglishOnlyWords();
  const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
  ASSERT_NE(c, locale_t(0));
  const int codes[] = {ENOENT, EACCES,  EPERM,        EISDIR, ENOTDIR, ENOSPC, EDQUOT, EROFS,
                       EIO,    ELOOP,   ENAMETOOLONG, EFBIG,  EBUSY,   ENOMEM, EEXIST, EINVAL,
                       EMFILE, ETXTBSY, EXDEV,        ESTALE, ENODEV,  ENXIO};
  const std::pair<TFileOperation, const char *> operations[] = {
      {TFileOperation::Read, "Cannot read /n/a"},
      {TFileOperation::Write, "Cannot write /n/a"},
      {TFileOperation::CreateFolder, "Cannot create folder /n/a"},
      {TFileOperation::None, "/n/a"}};
  for (const int code : codes) {
    SCOPED_TRACE(code);
    for (const auto &[operation, head] : operations) {
      const EFileError error(code, operation, "/n/a");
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

// The XML parser's every complaint has a German text, also as the cause of a load error.
TEST_F(ErrorDetails, EveryXmlParserMessage) {
  const QSet<QString> englishOnly = EnglishOnlyWords();
  for (int kind = 0; kind <= static_cast<int>(TXmlFailure::NoDocumentElement); ++kind) {
    SCOPED_TRACE(kind);
    const EXmlError xml(static_cast<TXmlFailure>(kind), 17);
    const ELoadError load(TLoadErrorKind::DamagedStructure, xml);
    for (const std::exception *error :
         {static_cast<const std::exception *>(&xml), static_cast<const std::exception *>(&load)}) {
      LoadLanguage("en");
      EXPECT_EQ(ErrorText(*error).toStdString(), error->what());
      LoadLanguage("de");
      const QString german = ErrorText(*error);
      EXPECT_TRUE(german.startsWith(QStringLiteral("Ungültiges XML: "))) << german.toStdString();
      EXPECT_TRUE(german.endsWith(QStringLiteral("(bei Byte 17)"))) << german.toStdString();
      EXPECT_EQ(EnglishIn(german, englishOnly), "") << german.toStdString();
    }
  }
}

// The file module's own reasons, worded here in either language from the problem the error names.
TEST_F(ErrorDetails, ReasonsOfTheFileModule) {
  const struct {
    EFileError Error;
    const char *German;
  } cases[] = {
      {EFileError(EINVAL, TFileOperation::Read, "/n/a", TFileProblem::NotRegular),
       "/n/a kann nicht gelesen werden: keine gewöhnliche Datei"},
      {EFileError(EFBIG, TFileOperation::Read, "/n/a", TFileProblem::TooLarge),
       "/n/a kann nicht gelesen werden: größer als 1 GiB, mehr als ein Notizbuch oder eine "
       "Nachricht sein kann"},
      {EFileError(EWOULDBLOCK, TFileOperation::Write, "/n/a", TFileProblem::Busy),
       "/n/a kann nicht geschrieben werden: ein anderes Programm speichert diese Datei gerade; "
       "bitte gleich noch einmal versuchen"},
      {EFileError(EPERM, TFileOperation::Write, "/n/a", 1001, "anna"),
       "/n/a kann nicht geschrieben werden: die Datei gehört Benutzer anna (1001); Speichern unter "
       "Ihrem Namen würde sie diesem Benutzer wegnehmen, daher bleibt sie, wie sie war"},
      {EFileError(EPERM, TFileOperation::Write, "/n/a", 1001, ""),
       "/n/a kann nicht geschrieben werden: die Datei gehört Benutzer 1001; Speichern unter Ihrem "
       "Namen würde sie diesem Benutzer wegnehmen, daher bleibt sie, wie sie war"},
  };
  for (const auto &c : cases) {
    LoadLanguage("en");
    EXPECT_EQ(ErrorText(c.Error).toStdString(), c.Error.what());
    LoadLanguage("de");
    EXPECT_EQ(ErrorText(c.Error), QString::fromUtf8(c.German));
  }
}

// A catalogue that lacks the error texts shows the message as it came.
TEST_F(ErrorDetails, ACatalogueWithoutErrorTextsShowsTheMessage) {
  TTempDir lang;
  WriteWholeFile(lang.File("Messages.properties"), "button.ok=OK\n");
  LoadLanguageFrom(lang.Path().string() + "/", "en");
  const EFileError error(ENOENT, TFileOperation::Read, "/n/a");
  EXPECT_EQ(ErrorText(error).toStdString(), error.what());
}

// An error that carries no data of ours is shown as it came, in either language, however much
// its text looks like one of the core's: nothing is read back out of a message.
TEST_F(ErrorDetails, ErrorsWithoutDataPassUnchanged) {
  for (const char *language : {"en", "de"}) {
    LoadLanguage(language);
    EXPECT_EQ(ErrorText(std::runtime_error("Something odd: 42")), "Something odd: 42");
    EXPECT_EQ(ErrorText(std::runtime_error("Cannot read /x: No such file or directory")),
              "Cannot read /x: No such file or directory");
    EXPECT_EQ(ErrorText(std::runtime_error("Missing encryption headers")),
              "Missing encryption headers");
    EXPECT_EQ(ErrorText(std::system_error(ECHILD, std::generic_category(), "/x")).toStdString(),
              std::system_error(ECHILD, std::generic_category(), "/x").what());
  }
}

} // namespace
