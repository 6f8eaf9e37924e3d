/*
 * Holds what an entry's attachments need: wiping, naming, lookup by name and size limits.
 * CleanAttachmentName looks at no entry, so its result can still clash with a stored name;
 * UniqueAttachmentName settles that for one entry through AttachmentIndex. For sizes,
 * GetAttachmentLimits turns stored MiB into bytes, and CheckAttachmentSize weighs them against the
 * total AttachmentBytes finds in the tree.
 */
#include "core/notebook/uattachment.h"
#include "core/notebook/uattachmentlimitsetting.h"

#include "core/notebook/uentrytreenode.h"
#include "core/security/uwipe.h"
#include "core/settings/usettings.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Reading and storing share these keys; a changed key would leave a value already stored unread.
const char *const FileLimitKey = "attachment.file.max.megabytes";
const char *const NotebookLimitKey = "attachment.notebook.max.megabytes";

// Must not throw: the destructor and the noexcept move assignment both run it.
void WipeAttachment(TAttachment &attachment) noexcept {
  SecureWipeVector(attachment.Data);
  WipeStringBeforeFree(attachment.Name);
}

// The result is a view into name and lives no longer than it. "a.tar.gz" gives "gz"; ".profile"
// and "notes." give nothing.
std::string_view Extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string Lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return out;
}

int MegabytesSetting(const char *key, int fallback) {
  const std::string value = GetStoredValue(key);
  int megabytes = 0;
  // The number must fill the whole value: "100 MB" stops after 100, so end falls short and the
  // fallback applies. An empty value is an error here too.
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), megabytes);
  if (error != std::errc() || end != value.data() + value.size() || megabytes < 1 ||
      megabytes > TAttachmentLimits::MaxMegabytes)
    return fallback;
  return megabytes;
}

} // namespace

TAttachment &TAttachment::operator=(const TAttachment &other) {
  if (this != &other) {
    // Wiped before the copy, which may reuse or free the old buffer with its bytes still in it.
    // The self-check above keeps this from wiping the source.
    WipeAttachment(*this);
    Name = other.Name;
    MediaType = other.MediaType;
    Data = other.Data;
  }
  return *this;
}

TAttachment &TAttachment::operator=(TAttachment &&other) noexcept {
  if (this != &other) {
    WipeAttachment(*this);
    Name = std::move(other.Name);
    MediaType = std::move(other.MediaType);
    Data = std::move(other.Data);
  }
  return *this;
}

TAttachment::~TAttachment() {
  WipeAttachment(*this);
}

std::string CleanAttachmentName(std::string_view name) {
  // Both separators count on every platform: "C:\docs\a.txt" becomes "a.txt", while "docs/" leaves
  // nothing and ends as "attachment".
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string_view::npos)
    name = name.substr(slash + 1);
  std::string out;
  // The cast matters where char is signed: bytes of UTF-8 characters would be negative there and
  // get dropped as control characters.
  for (const char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
      out += c;
  const std::size_t first = out.find_first_not_of(' ');
  out.erase(0, first == std::string::npos ? out.size() : first);
  // With nothing left, find_last_not_of returns npos and adding 1 wraps to 0, so this erases from
  // 0 and stays valid.
  out.erase(out.find_last_not_of(' ') + 1);
  constexpr std::size_t MaxBytes = 200;
  if (out.size() > MaxBytes) {
    // out[cut] is the first byte to go. If a three-byte character fills bytes 199 to 201, out[200]
    // is a continuation byte, so cut steps back to 199 and the whole character is dropped.
    std::size_t cut = MaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80)
      --cut; // not inside a character
    out.resize(cut);
  }
  // Tested last, because the steps above can produce these names: "a/.." is ".." by now.
  if (out.empty() || out == "." || out == "..")
    return "attachment";
  return out;
}

std::string MediaTypeForName(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> types[] = {
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"bmp", "image/bmp"},
      {"svg", "image/svg+xml"},
      {"pdf", "application/pdf"},
      {"txt", "text/plain"},
      {"md", "text/markdown"},
      {"csv", "text/csv"},
      {"json", "application/json"},
      {"zip", "application/zip"},
      {"html", "text/html"},
      {"odt", "application/vnd.oasis.opendocument.text"},
  };
  // The table is in lower case, so "Photo.JPG" matches "jpg" only after lowering.
  const std::string extension = Lower(Extension(name));
  for (const auto &[ext, type] : types)
    if (extension == ext)
      return std::string(type);
  return "application/octet-stream";
}

bool IsImageMediaType(std::string_view mediaType) {
  // SVG is left out: the preview shows pictures, not documents that may reference others.
  return mediaType.starts_with("image/") && mediaType != "image/svg+xml";
}

// Names are compared byte for byte, so "A.txt" and "a.txt" are different attachments.
int AttachmentIndex(const TEntryTreeNode &entry, std::string_view name) {
  for (std::size_t i = 0; i < entry.Attachments.size(); ++i)
    if (entry.Attachments[i].Name == name)
      return static_cast<int>(i);
  return -1;
}

// The pointer leads into the entry's own list and must not be used after that list changes.
const TAttachment *FindAttachment(const TEntryTreeNode &entry, std::string_view name) {
  const int index = AttachmentIndex(entry, name);
  return index < 0 ? nullptr : &entry.Attachments[static_cast<std::size_t>(index)];
}

std::string UniqueAttachmentName(const TEntryTreeNode &entry, const std::string &name) {
  if (AttachmentIndex(entry, name) < 0)
    return name;
  // Only the last extension is split off: a second "a.tar.gz" becomes "a.tar (2).gz". Without an
  // extension the number goes at the end.
  const std::string_view extension = Extension(name);
  const std::string stem =
      extension.empty() ? name : name.substr(0, name.size() - extension.size() - 1);
  // Ends after at most one try more than the entry has attachments, since each candidate is
  // different.
  for (int n = 2;; ++n) {
    std::string candidate = stem + " (" + std::to_string(n) + ")";
    if (!extension.empty())
      candidate += "." + std::string(extension);
    if (AttachmentIndex(entry, candidate) < 0)
      return candidate;
  }
}

uint64_t AttachmentBytes(const TEntryTreeNode &entry) {
  uint64_t total = 0;
  // An explicit stack instead of recursion, so the depth of the tree does not use up the call
  // stack. The visiting order does not affect the sum.
  std::vector<const TEntryTreeNode *> pending{&entry};
  while (!pending.empty()) {
    const TEntryTreeNode *node = pending.back();
    pending.pop_back();
    for (const TAttachment &attachment : node->Attachments)
      total += attachment.Data.size();
    for (int i = 0; i < node->ChildCount(); ++i)
      pending.push_back(node->GetChild(i));
  }
  return total;
}

TAttachmentLimits GetAttachmentLimits() {
  TAttachmentLimits limits;
  // Widened before the shift: the largest setting, 2^20 MiB, is 2^40 bytes and would overflow an
  // int.
  limits.FileBytes =
      uint64_t(MegabytesSetting(FileLimitKey, TAttachmentLimits::DefaultFileMegabytes)) << 20;
  limits.NotebookBytes =
      uint64_t(MegabytesSetting(NotebookLimitKey, TAttachmentLimits::DefaultNotebookMegabytes))
      << 20;
  return limits;
}

TAttachmentRefusal CheckAttachmentSize(const TEntryTreeNode &root, uint64_t addedBytes,
                                       const TAttachmentLimits &limits, uint64_t replacedBytes) {
  // Needs no walk over the tree, so it comes first. A file of exactly the limit passes.
  if (addedBytes > limits.FileBytes)
    return TAttachmentRefusal::FileTooLarge;
  const uint64_t now = AttachmentBytes(root);
  // The min keeps the unsigned subtraction from wrapping when replacedBytes exceeds the total.
  // With 900 now, 300 replaced and 500 added, the result is 1100.
  const uint64_t after = now - std::min(now, replacedBytes) + addedBytes;
  return after > limits.NotebookBytes ? TAttachmentRefusal::NotebookTooLarge
                                      : TAttachmentRefusal::None;
}

void StoreAttachmentLimitMegabytes(std::optional<int> fileMegabytes,
                                   std::optional<int> notebookMegabytes) {
  // Both numbers go out in one call, as given; MegabytesSetting applies the range when they are
  // read back.
  std::vector<std::pair<std::string, std::string>> values;
  if (fileMegabytes)
    values.emplace_back(FileLimitKey, std::to_string(*fileMegabytes));
  if (notebookMegabytes)
    values.emplace_back(NotebookLimitKey, std::to_string(*notebookMegabytes));
  if (!values.empty())
    SetStoredValues(values);
}
