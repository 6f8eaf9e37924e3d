#include "gui/platform/ucorebridge.h"

#include "core/crypto/uhushleafcrypto.h"
#include "core/io/ufileio.h"
#include "core/notebook/unotebookcopies.h"
#include "core/notebook/unotebookdocument.h"
#include "core/notebook/unotebookfile.h"
#include "core/notebook/unotebookxml.h"
#include "core/passwordgen/upasswordgenerator.h"
#include "core/security/uwipe.h"
#include "gui/i18n/umessagesqt.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <iterator>
#include <system_error>

std::string LocalPath(const QString &fileName) {
  const QByteArray local = QFile::encodeName(fileName);
  return std::string(local.constData(), static_cast<std::size_t>(local.size()));
}

QString FileNameFromLocal(const std::string &path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

TSecret SecretFromText(const QString &password) {
  QByteArray utf8 = password.toUtf8();
  TSecret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  // data() detaches a shared array, but the one just converted is not shared.
  SecureWipe(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}

namespace {

// Error messages. The core's errors carry what happened as data (a kind, a file and its error
// number, an offset); the texts are built here from the catalogue, whose English texts are exactly
// the core's own messages (what hushleaf-cli prints). An error without such data is shown as its
// message.

// The OS reasons of file errors a user meets, by error number.
struct TReasonKey {
  int Code;
  const char *Key;
};
constexpr TReasonKey ReasonKeys[] = {
    {ENOENT, "error.os.notfound"},
    {EACCES, "error.os.denied"},
    {EPERM, "error.os.notpermitted"},
    {EISDIR, "error.os.isfolder"},
    {ENOTDIR, "error.os.notfolder"},
    {ENOSPC, "error.os.diskfull"},
    {EDQUOT, "error.os.quota"},
    {EROFS, "error.os.readonly"},
    {EIO, "error.os.io"},
    {ELOOP, "error.os.loop"},
    {ENAMETOOLONG, "error.os.nametoolong"},
    {EFBIG, "error.os.toolarge"},
    {EBUSY, "error.os.busy"},
    {ENOMEM, "error.os.nomemory"},
    {EEXIST, "error.os.exists"},
    {EINVAL, "error.os.invalid"},
    {EMFILE, "error.os.toomanyfiles"},
    {ETXTBSY, "error.os.textbusy"},
    {EXDEV, "error.os.crossdevice"},
    {ESTALE, "error.os.stale"},
    {ENODEV, "error.os.nodevice"},
    {ENXIO, "error.os.nodeviceaddress"},
};

// The XML parser's complaints, in the order of TXmlFailure.
constexpr const char *XmlKeys[] = {
    "error.xml.ok",         "error.xml.filenotfound", "error.xml.io",          "error.xml.memory",
    "error.xml.internal",   "error.xml.tagtype",      "error.xml.declaration", "error.xml.comment",
    "error.xml.cdata",      "error.xml.doctype",      "error.xml.pcdata",      "error.xml.starttag",
    "error.xml.attribute",  "error.xml.endtag",       "error.xml.mismatch",    "error.xml.append",
    "error.xml.nodocument",
};
static_assert(std::size(XmlKeys) == static_cast<std::size_t>(TXmlFailure::NoDocumentElement) + 1);

// Core messages carry file names in the local 8-bit encoding; catalogue texts are UTF-8.
QString Local(const std::string &text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

// A catalogue text with its placeholders filled (each value inserted as it is).
QString Fill(const char *key, const QStringList &values) {
  QString text = TranslateQ(key);
  for (qsizetype i = 0; i < values.size(); ++i)
    text.replace(QLatin1Char('{') + QString::number(i) + QLatin1Char('}'), values[i]);
  return text;
}

QString CryptoText(const EHushleafCrypto &error) {
  switch (error.Kind()) {
  case TCryptoFailure::TagMismatch:
    return TranslateQ("error.crypto.tagmismatch");
  case TCryptoFailure::MissingHeaders:
    return TranslateQ("error.crypto.noheaders");
  case TCryptoFailure::CutShort:
    return TranslateQ("error.crypto.cutshort");
  case TCryptoFailure::NoContent:
    return TranslateQ("error.crypto.nocontent");
  case TCryptoFailure::PayloadTooShort:
    return TranslateQ("error.crypto.tooshort");
  case TCryptoFailure::UnsupportedVersion:
    return Fill("error.crypto.version", {QString::number(error.Version())});
  case TCryptoFailure::RandomDeviceShort:
    return TranslateQ("error.crypto.random");
  }
  return Local(error.what());
}

// What the system said (the error's errno), in the interface language where the catalogue has it.
QString SystemReasonText(const EFileError &error) {
  for (const TReasonKey &reason : ReasonKeys)
    if (reason.Code == error.code().value())
      return TranslateQ(reason.Key);
  return Local(error.code().message());
}

QString FileReasonText(const EFileError &error) {
  switch (error.Problem()) {
  case TFileProblem::NotRegular:
    return TranslateQ("file.error.notregular");
  case TFileProblem::TooLarge:
    return Fill("file.error.toolarge", {QString::fromLatin1(KMaxReadSizeText)});
  case TFileProblem::Busy:
    return TranslateQ("file.error.busy");
  case TFileProblem::Owner: {
    const QString uid = QString::number(error.OwnerUid());
    const QString user = error.OwnerName().empty()
                             ? Fill("file.user.number", {uid})
                             : Fill("file.user.named", {Local(error.OwnerName()), uid});
    return Fill("file.error.owner", {user});
  }
  case TFileProblem::ReplacedMeanwhile:
    return TranslateQ("file.error.replacedmeanwhile");
  case TFileProblem::Attributes:
    return Fill("file.error.attributes", {SystemReasonText(error)});
  case TFileProblem::System:
    break;
  }
  return SystemReasonText(error);
}

QString FileText(const EFileError &error) {
  const QStringList values = {Local(error.Path()), FileReasonText(error)};
  switch (error.Operation()) {
  case TFileOperation::Read:
    return Fill("error.file.read", values);
  case TFileOperation::Write:
    return Fill("error.file.write", values);
  case TFileOperation::CreateFolder:
    return Fill("error.file.createfolder", values);
  case TFileOperation::None:
    break;
  }
  return Fill("error.file.other", values);
}

QString MessageText(const std::exception &error) {
  if (const auto *deep = dynamic_cast<const ENotebookTooDeep *>(&error))
    return QString::fromStdString(
        TranslatePlural("error.notebook.toodeep", deep->Levels(),
                        {Local(deep->FileName()).toStdString(), std::to_string(deep->Levels())}));
  if (const auto *load = dynamic_cast<const ELoadError *>(&error); load && load->Cause()) {
    try {
      std::rethrow_exception(load->Cause());
    } catch (const std::exception &cause) {
      return MessageText(cause);
    }
  }
  if (const auto *backup = dynamic_cast<const EBackupError *>(&error))
    return FileText(backup->Cause());
  if (const auto *file = dynamic_cast<const EFileError *>(&error))
    return FileText(*file);
  if (const auto *crypto = dynamic_cast<const EHushleafCrypto *>(&error))
    return CryptoText(*crypto);
  if (const auto *xml = dynamic_cast<const EXmlError *>(&error)) {
    const auto kind = static_cast<std::size_t>(xml->Kind());
    return Fill("error.xml", {kind < std::size(XmlKeys) ? TranslateQ(XmlKeys[kind])
                                                        : TranslateQ("error.xml.unknown"),
                              QString::number(xml->Offset())});
  }
  if (const auto *proof = dynamic_cast<const ENotebookNotProven *>(&error))
    return Fill("error.save.proof", {Local(proof->FileName())});
  if (dynamic_cast<const EPasswordLength *>(&error))
    return TranslateQ("error.passwordgen.length");
  if (dynamic_cast<const EPasswordRandomShort *>(&error))
    return TranslateQ("error.passwordgen.random");
  return Local(error.what());
}

} // namespace

namespace {

// A catalogue without these texts (an older or a partial one) must not hide the message: the
// English one is shown then.
bool LacksTexts(const QString &text) {
  return text.contains(QStringLiteral("!error.")) || text.contains(QStringLiteral("!file."));
}

} // namespace

QString ErrorText(const std::exception &error) {
  const QString text = MessageText(error);
  return LacksTexts(text) ? Local(error.what()) : text;
}

QString NotUtf8FileText(const QString &fileName) {
  const QString text = Fill("error.text.notutf8", {fileName});
  return LacksTexts(text) ? fileName + QStringLiteral(": not UTF-8 text") : text;
}

QString DecryptedNotUtf8Text() {
  const QString text = TranslateQ("error.text.decryptednotutf8");
  return LacksTexts(text) ? QStringLiteral("the decrypted data is not UTF-8 text") : text;
}
