/*
 * Writes attachments out as files in a private folder below the user's runtime folder and deletes
 * them again. The private folder is made by the first Write that needs it and shared by later
 * ones, until RemoveAll or the destructor removes it with its content. The files therefore last no
 * longer than the object.
 */
#include "gui/attachments/uattachmentopener.h"

#include "core/io/ufileio.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// $XDG_RUNTIME_DIR when it is a folder that belongs to this user alone; empty otherwise.
std::string RuntimeFolder() {
  const char *dir = std::getenv("XDG_RUNTIME_DIR");
  struct stat info {};
  // info is read only after stat has filled it. Mode 0700 passes; 0750 fails, as 0750 & 077 is
  // 050.
  if (!dir || !*dir || ::stat(dir, &info) != 0 || !S_ISDIR(info.st_mode) ||
      info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
    return {};
  return dir;
}

QString SystemText(int error) {
  return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

TAttachmentOpener::~TAttachmentOpener() {
  RemoveAll();
}

// reason is set only with WriteFailed. path is set before the file is opened, so it counts only
// when the result is None.
TAttachmentOpener::TProblem TAttachmentOpener::Write(const TAttachment &attachment, QString &path,
                                                     QString &reason) {
  if (FFolder.isEmpty()) {
    const std::string runtime = RuntimeFolder();
    if (runtime.empty())
      return TProblem::NoRuntimeFolder;
    std::string pattern = runtime + "/hushleaf-attachments-XXXXXX";
    if (!::mkdtemp(pattern.data())) { // made 0700
      reason = SystemText(errno);
      return TProblem::WriteFailed;
    }
    FFolder = QFile::decodeName(pattern.c_str());
  }
  // A numbered folder for each attachment lets two of the same name keep it, as in 1/a.txt and
  // 2/a.txt.
  const QString folder = FFolder + QStringLiteral("/%1").arg(++FCount);
  const QByteArray local = QFile::encodeName(folder);
  if (::mkdir(local.constData(), 0700) != 0) {
    reason = SystemText(errno);
    return TProblem::WriteFailed;
  }
  path = folder + u'/' + QString::fromStdString(CleanAttachmentName(attachment.Name));
  // O_EXCL makes the open fail if the name already exists, so nothing is overwritten.
  const TFileDescriptor file(::open(QFile::encodeName(path).constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!file) {
    reason = SystemText(errno);
    return TProblem::WriteFailed;
  }
  const std::string_view bytes(reinterpret_cast<const char *>(attachment.Data.data()),
                               attachment.Data.size());
  if (const int error = WriteAll(file.Get(), bytes)) {
    reason = SystemText(error);
    return TProblem::WriteFailed;
  }
  return TProblem::None;
}

void TAttachmentOpener::RemoveAll() {
  if (FFolder.isEmpty())
    return;
  QDir(FFolder).removeRecursively();
  // Lets the next Write make a new folder; FCount runs on.
  FFolder.clear();
}
