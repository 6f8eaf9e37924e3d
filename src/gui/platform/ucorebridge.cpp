#include "gui/platform/ucorebridge.h"

#include "core/crypto/uhushleafcrypto.h"
#include "gui/i18n/umessagesqt.h"

#include <QByteArray>
#include <QFile>

#include <string.h>

#include <cerrno>
#include <iterator>
#include <system_error>
#include <utility>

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
  ::explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}

namespace {

// Error messages. The core and hushleaf-cli speak English; the windows recognise the shapes of the
// core's messages (fixed texts, "Cannot read FILE: REASON", the OS reason of a file error) and
// build them again from the catalogue, whose English texts are exactly the core's. A message of
// no known shape is shown as it came.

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

// Whole messages of the core (and of the text encryption window) with a text of their own.
struct TMessageKey {
  const char *Message;
  const char *Key;
};
constexpr TMessageKey MessageKeys[] = {
    {"Missing encryption headers", "error.crypto.noheaders"},
    {"The encrypted text is cut short: its end is missing", "error.crypto.cutshort"},
    {"No encrypted content found", "error.crypto.nocontent"},
    {"Encrypted payload too short", "error.crypto.tooshort"},
    {"/dev/urandom read failed", "error.crypto.random"},
    {"Password length must be greater than 0", "error.passwordgen.length"},
    {"Password generation: the random source gave too few bytes", "error.passwordgen.random"},
    {"the decrypted data is not UTF-8 text", "error.text.decryptednotutf8"},
};

// What the XML parser says is wrong, by its own text.
constexpr TMessageKey XmlKeys[] = {
    {"No error", "error.xml.ok"},
    {"File was not found", "error.xml.filenotfound"},
    {"Error reading from file/stream", "error.xml.io"},
    {"Could not allocate memory", "error.xml.memory"},
    {"Internal error occurred", "error.xml.internal"},
    {"Could not determine tag type", "error.xml.tagtype"},
    {"Error parsing document declaration/processing instruction", "error.xml.declaration"},
    {"Error parsing comment", "error.xml.comment"},
    {"Error parsing CDATA section", "error.xml.cdata"},
    {"Error parsing document type declaration", "error.xml.doctype"},
    {"Error parsing PCDATA section", "error.xml.pcdata"},
    {"Error parsing start element tag", "error.xml.starttag"},
    {"Error parsing element attribute", "error.xml.attribute"},
    {"Error parsing end element tag", "error.xml.endtag"},
    {"Start-end tags mismatch", "error.xml.mismatch"},
    {"Unable to append nodes: root is not an element or document", "error.xml.append"},
    {"No document element found", "error.xml.nodocument"},
    {"Unknown error", "error.xml.unknown"},
};

// Messages made of a fixed beginning and end around one value (a file name, a number).
struct TFramedKey {
  const char *Prefix;
  const char *Suffix;
  const char *Key;
};
constexpr TFramedKey FramedKeys[] = {
    {"Cannot write ", ": the written file does not open to the same notebook", "error.save.proof"},
    {"", ": not UTF-8 text", "error.text.notutf8"},
    {"Unsupported format version: ", "", "error.crypto.version"},
};

bool StartsWith(const std::string &text, const std::string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string &text, const std::string &suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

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

const char *KeyOf(const TMessageKey *begin, const TMessageKey *end, const std::string &message) {
  for (const TMessageKey *entry = begin; entry != end; ++entry)
    if (message == entry->Message)
      return entry->Key;
  return nullptr;
}

// "HEAD: REASON" where REASON is an OS reason with a text of its own: HEAD and the reason's key.
// code is the error number when the error itself carries one.
const char *SplitReason(const std::string &message, int code, std::string &head) {
  for (const TReasonKey &reason : ReasonKeys) {
    if (code != 0 && code != reason.Code)
      continue;
    const std::string suffix = ": " + std::generic_category().message(reason.Code);
    if (EndsWith(message, suffix)) {
      head = message.substr(0, message.size() - suffix.size());
      return reason.Key;
    }
  }
  return nullptr;
}

QString MessageText(const std::string &message, int code) {
  if (const char *key = KeyOf(std::begin(MessageKeys), std::end(MessageKeys), message))
    return TranslateQ(key);
  if (message == CryptoTagMismatchMessage)
    return TranslateQ("error.crypto.tagmismatch");

  // "Invalid XML: DESCRIPTION (at byte N)"
  const std::string xml = "Invalid XML: ", at = " (at byte ";
  if (StartsWith(message, xml) && EndsWith(message, ")")) {
    const std::size_t atPos = message.rfind(at);
    if (atPos != std::string::npos && atPos >= xml.size()) {
      const std::string description = message.substr(xml.size(), atPos - xml.size());
      const std::string offset =
          message.substr(atPos + at.size(), message.size() - 1 - atPos - at.size());
      const char *descriptionKey = KeyOf(std::begin(XmlKeys), std::end(XmlKeys), description);
      return Fill("error.xml", {descriptionKey ? TranslateQ(descriptionKey) : Local(description),
                                Local(offset)});
    }
  }

  for (const TFramedKey &framed : FramedKeys) {
    const std::string prefix = framed.Prefix, suffix = framed.Suffix;
    if (message.size() > prefix.size() + suffix.size() && StartsWith(message, prefix) &&
        EndsWith(message, suffix))
      return Fill(framed.Key, {Local(message.substr(prefix.size(), message.size() - prefix.size() -
                                                                       suffix.size()))});
  }

  std::string head;
  if (const char *reasonKey = SplitReason(message, code, head)) {
    const QString reason = TranslateQ(reasonKey);
    for (const auto &[prefix, key] : {std::pair{"Cannot read ", "error.file.read"},
                                      std::pair{"Cannot write ", "error.file.write"}})
      if (StartsWith(head, prefix))
        return Fill(key, {Local(head.substr(std::string(prefix).size())), reason});
    return Fill("error.file.other", {Local(head), reason});
  }
  // A reason of the file module's own (already in the interface language) or one the table
  // lacks: only the words around the file name are ours to translate. Those reasons hold no ": ".
  for (const auto &[prefix, key] : {std::pair{"Cannot read ", "error.file.read"},
                                    std::pair{"Cannot write ", "error.file.write"}}) {
    const std::size_t colon = message.rfind(": ");
    if (StartsWith(message, prefix) && colon != std::string::npos &&
        colon >= std::string(prefix).size())
      return Fill(key, {Local(message.substr(std::string(prefix).size(),
                                             colon - std::string(prefix).size())),
                        Local(message.substr(colon + 2))});
  }
  return Local(message);
}

} // namespace

QString ErrorText(const std::exception &error) {
  // A file error's own number picks its reason; other errors name theirs only in the text.
  int code = 0;
  if (const auto *system = dynamic_cast<const std::system_error *>(&error);
      system && (system->code().category() == std::generic_category() ||
                 system->code().category() == std::system_category()))
    code = system->code().value();
  const QString text = MessageText(error.what(), code);
  // A catalogue without these texts (an older or a partial one) must not hide the message.
  if (text.contains(QStringLiteral("!error.")))
    return Local(error.what());
  return text;
}
