#pragma once
// TAttachmentOpener: an attachment opened in the desktop's program for its type. That program
// needs a file, so this is the one place where a decrypted attachment touches the disk, and only
// when the user asks: in a private folder (0700) of its own under $XDG_RUNTIME_DIR, a memory file
// system that belongs to the user's session, never elsewhere. The folder and everything in it go
// when the notebook locks and when the program ends (RemoveAll).

#include "core/notebook/uattachment.h"

#include <QString>

class TAttachmentOpener {
public:
  TAttachmentOpener() = default;
  ~TAttachmentOpener();
  TAttachmentOpener(const TAttachmentOpener &) = delete;
  TAttachmentOpener &operator=(const TAttachmentOpener &) = delete;

  enum class TProblem { None, NoRuntimeFolder, WriteFailed };
  // Writes the attachment's bytes to a new file (0600) in the private folder and gives its path;
  // reason says what failed (the system's text) for WriteFailed.
  TProblem Write(const TAttachment &attachment, QString &path, QString &reason);
  // Removes the private folder with every file written there.
  void RemoveAll();
  // The private folder, empty while there is none.
  const QString &Folder() const { return FFolder; }

private:
  QString FFolder;
  int FCount = 0; // files written: each lies in a folder of its own, so names never clash
};
