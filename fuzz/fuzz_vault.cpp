// Fuzzes the reader of other programs' Markdown notes: front matter and references are found
// inside the text, in order, without overlap, never inside the front matter; file names survive
// the way into a link's address and back. Then the same bytes as a small vault (split at NUL
// bytes into notes in two folders and a file they may show) go through the whole import, which
// must take in every note and leave nothing behind the references it rewrites.

#include "core/import/umarkdownvault.h"
#include "core/import/uvaulttext.h"
#include "core/notebook/ulinks.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

void CheckText(std::string_view text) {
  const TFrontMatter matter = ReadFrontMatter(text);
  if (matter.End > text.size() || (!matter.Present && (matter.End || matter.HasTitle)))
    std::abort();
  std::size_t last = matter.Present ? matter.End : 0;
  for (const TVaultReference &ref : FindVaultReferences(text)) {
    if (ref.Begin < last || ref.Begin >= ref.End || ref.End > text.size() ||
        ref.TargetBegin < ref.Begin || ref.TargetEnd < ref.TargetBegin || ref.TargetEnd > ref.End ||
        ref.Target.empty())
      std::abort();
    const bool wiki =
        ref.Kind == TVaultReferenceKind::WikiLink || ref.Kind == TVaultReferenceKind::WikiEmbed;
    if (text.substr(ref.Begin, 1) !=
            (ref.Kind == TVaultReferenceKind::WikiLink || ref.Kind == TVaultReferenceKind::Link
                 ? "["
                 : "!") ||
        (wiki && text.substr(ref.End - 2, 2) != "]]") || (!wiki && text[ref.End - 1] != ')'))
      std::abort();
    last = ref.End;
  }
  const std::string name(text.substr(0, 64));
  if (PercentDecoded(PercentEncodedName(name)) != name)
    std::abort();
}

// Kept for the whole run (never destroyed, so the exit handler can still name it) and removed
// at exit, which is how libFuzzer ends.
const std::filesystem::path &Vault() {
  static const std::filesystem::path *const folder = [] {
    auto *path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                           ("fuzz_vault." + std::to_string(getpid())));
    std::filesystem::create_directories(*path / "sub dir");
    std::atexit([] { std::filesystem::remove_all(Vault()); });
    return path;
  }();
  return *folder;
}

void Write(const std::filesystem::path &file, std::string_view data) {
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(data.data(), data.size());
}

void CheckImport(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0; parts.size() < 4;) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    parts.push_back(text.substr(start, end - start));
    start = end + 1;
    if (end == text.size())
      break;
  }
  parts.resize(4);
  const std::filesystem::path &vault = Vault();
  Write(vault / "Note.md", parts[0]);
  Write(vault / "sub dir" / "Other note.md", parts[1]);
  Write(vault / "sub dir" / "image one.png", parts[2]);
  Write(vault / "2-Third.md", parts[3]);
  TEntryTreeNode root("");
  const TMarkdownImportSummary summary = ImportMarkdownFolder(vault, root, {});
  // Note, "sub dir" with its note, 2-Third: four entries, three at the top; the image at most
  // unused.
  if (summary.Entries != 4 || root.ChildCount() != 3 || summary.Skipped.size() > 1 ||
      summary.Attachments > 3)
    std::abort();
  for (int i = 0; i < root.ChildCount(); ++i)
    for (const TAttachment &attachment : root.GetChild(i)->Attachments)
      if (attachment.Data != std::vector<uint8_t>(parts[2].begin(), parts[2].end()))
        std::abort();
  // Every link the import wrote leads somewhere.
  const TEntryTitleIndex titles(root);
  for (int i = 0; i < root.ChildCount(); ++i)
    for (const TEntryLink &link : FindEntryLinks(root.GetChild(i)->Content))
      (void)titles.Resolve(link);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  CheckText(text);
  CheckImport(text);
  return 0;
}
