#pragma once
// A file kept inside an entry: its name, its media type and its bytes. The bytes are as secret as
// the entry's body and are wiped before their memory goes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TEntryTreeNode;

struct TAttachment {
  std::string Name;      // unique among its entry's attachments; a plain file name, no folders
  std::string MediaType; // "image/png", "application/octet-stream", ...
  std::vector<uint8_t> Data;

  TAttachment() = default;
  TAttachment(std::string name, std::string mediaType, std::vector<uint8_t> data)
      : Name(std::move(name)), MediaType(std::move(mediaType)), Data(std::move(data)) {}
  TAttachment(const TAttachment &) = default;
  TAttachment(TAttachment &&) noexcept = default;
  TAttachment &operator=(const TAttachment &other);
  TAttachment &operator=(TAttachment &&other) noexcept;
  ~TAttachment();

  bool operator==(const TAttachment &other) const = default;
};

// A name that is safe as a file name in any folder: the part after the last "/" or "\", without
// control characters and surrounding blanks, at most 200 bytes (whole characters); "attachment"
// when nothing of it is left or it is "." or "..".
std::string CleanAttachmentName(std::string_view name);
// The media type the name's extension stands for; "application/octet-stream" when unknown.
std::string MediaTypeForName(std::string_view name);
// Whether the media type is an image the program can show.
bool IsImageMediaType(std::string_view mediaType);

// The attachment of entry named name, or nullptr; -1 for the index when there is none.
int AttachmentIndex(const TEntryTreeNode &entry, std::string_view name);
const TAttachment *FindAttachment(const TEntryTreeNode &entry, std::string_view name);
// name when entry has no attachment of that name, otherwise "stem (2).ext", "stem (3).ext", ...
std::string UniqueAttachmentName(const TEntryTreeNode &entry, const std::string &name);

// The bytes of all attachments of entry and of every entry below it.
uint64_t AttachmentBytes(const TEntryTreeNode &entry);

// How large one attachment and all of a notebook's attachments together may be. The settings
// hold them in MiB under attachment.file.max.megabytes and attachment.notebook.max.megabytes.
struct TAttachmentLimits {
  static constexpr int DefaultFileMegabytes = 100;
  static constexpr int DefaultNotebookMegabytes = 1024;
  static constexpr int MaxMegabytes = 1 << 20;
  uint64_t FileBytes = uint64_t(DefaultFileMegabytes) << 20;
  uint64_t NotebookBytes = uint64_t(DefaultNotebookMegabytes) << 20;
};
// The limits the settings hold; a value that is absent or not a whole number from 1 to
// MaxMegabytes takes its default.
TAttachmentLimits GetAttachmentLimits();

enum class TAttachmentRefusal { None, FileTooLarge, NotebookTooLarge };
// Whether a file of addedBytes may join the notebook below root, in place of replacedBytes that
// leave it (0 for a new attachment).
TAttachmentRefusal CheckAttachmentSize(const TEntryTreeNode &root, uint64_t addedBytes,
                                       const TAttachmentLimits &limits, uint64_t replacedBytes = 0);
