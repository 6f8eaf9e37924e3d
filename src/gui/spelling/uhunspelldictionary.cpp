/*
 * Finds a Hunspell dictionary for a language code and puts words to it in the dictionary's own
 * encoding. Open looks up the files through FileBase, loads them and notes whether they are
 * Latin-1 or UTF-8. Accepts and Suggest then pass each word through Encode, and suggestions come
 * back through Decode.
 */
#include "gui/spelling/uhunspelldictionary.h"

#include <QFileInfo>

#include <hunspell/hunspell.hxx>

namespace {

QStringList &Folders() {
  static QStringList folders;
  return folders;
}

QStringList SearchFolders() {
  // Folders set by SetFolders replace the system's instead of adding to them; setting an empty
  // list brings the system's back.
  if (!Folders().isEmpty())
    return Folders();
  return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

QString DictionaryName(const QString &language) {
  if (language == u"en")
    return QStringLiteral("en_US");
  if (language == u"de")
    return QStringLiteral("de_DE");
  return QString();
}

} // namespace

THunspellDictionary::~THunspellDictionary() = default;

void THunspellDictionary::SetFolders(const QStringList &folders) {
  Folders() = folders;
}

QString THunspellDictionary::FileBase(const QString &language) {
  const QString name = DictionaryName(language);
  if (name.isEmpty())
    return QString();
  // The first folder holding both files wins, and one with only the .aff is passed over. For "de"
  // the result may be "/usr/share/hunspell/de_DE", without a suffix.
  for (const QString &folder : SearchFolders()) {
    const QString base = folder + u'/' + name;
    if (QFileInfo(base + QStringLiteral(".aff")).isReadable() &&
        QFileInfo(base + QStringLiteral(".dic")).isReadable())
      return base;
  }
  return QString();
}

bool THunspellDictionary::Installed(const QString &language) {
  return !FileBase(language).isEmpty();
}

std::unique_ptr<THunspellDictionary> THunspellDictionary::Open(const QString &language) {
  const QString base = FileBase(language);
  if (base.isEmpty())
    return nullptr;
  std::unique_ptr<THunspellDictionary> dictionary(new THunspellDictionary);
  // Named variables keep the bytes alive while the Hunspell constructor reads the paths through
  // constData().
  const QByteArray aff = (base + QStringLiteral(".aff")).toLocal8Bit(),
                   dic = (base + QStringLiteral(".dic")).toLocal8Bit();
  dictionary->FHunspell = std::make_unique<Hunspell>(aff.constData(), dic.constData());
  const std::string encoding = dictionary->FHunspell->get_dict_encoding();
  if (encoding == "ISO8859-1")
    dictionary->FLatin1 = true;
  else if (encoding != "UTF-8")
    return nullptr; // the installed dictionaries are UTF-8; others we cannot ask faithfully
  return dictionary;
}

QByteArray THunspellDictionary::Encode(const QString &word, bool &ok) const {
  ok = true;
  if (!FLatin1)
    return word.toUtf8();
  // Latin-1 ends at 0xFF: "é" (0xE9) fits, "ő" (0x151) clears ok, as toLatin1 would lose it.
  for (const QChar c : word)
    ok = ok && c.unicode() < 0x100;
  return word.toLatin1();
}

QString THunspellDictionary::Decode(const std::string &bytes) const {
  return FLatin1 ? QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()))
                 : QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool THunspellDictionary::Accepts(const QString &word) {
  bool ok = false;
  const QByteArray bytes = Encode(word, ok);
  // A word the encoding cannot hold counts as not accepted, without asking Hunspell.
  return ok && FHunspell->spell(bytes.toStdString());
}

QStringList THunspellDictionary::Suggest(const QString &word) {
  bool ok = false;
  const QByteArray bytes = Encode(word, ok);
  QStringList result;
  if (!ok)
    return result;
  for (const std::string &suggestion : FHunspell->suggest(bytes.toStdString()))
    result.append(Decode(suggestion));
  return result;
}
