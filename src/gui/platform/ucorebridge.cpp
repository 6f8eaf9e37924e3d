#include "gui/platform/ucorebridge.h"

#include <QByteArray>
#include <QFile>

#include <string.h>

std::string LocalPath(const QString &fileName) {
  const QByteArray local = QFile::encodeName(fileName);
  return std::string(local.constData(), static_cast<std::size_t>(local.size()));
}

QString FileNameFromLocal(const std::string &path) {
  return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

QString ErrorText(const std::exception &error) {
  return QString::fromLocal8Bit(error.what());
}

TSecret SecretFromText(const QString &password) {
  QByteArray utf8 = password.toUtf8();
  TSecret secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  // data() detaches a shared array, but the one just converted is not shared.
  ::explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}
