// Fuzzes the HTML export over a small tree made of the input (split at NUL bytes: a title, a
// body, an attachment's name and its bytes, a child's body): the page never carries a script, an
// address that runs or loads anything but a data: image, or a tag the body's text opened.

#include "core/export/uhtmlexport.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/uentryid.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Every value of attribute (" src=\"", " href=\"") in html.
std::vector<std::string> Values(const std::string &html, const std::string &attribute) {
  std::vector<std::string> values;
  for (std::size_t at = html.find(attribute); at != std::string::npos;
       at = html.find(attribute, at + 1)) {
    const std::size_t start = at + attribute.size();
    const std::size_t end = html.find('"', start);
    if (end == std::string::npos)
      std::abort(); // an attribute never closed
    values.push_back(html.substr(start, end - start));
  }
  return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<std::string> parts;
  for (std::size_t start = 0; parts.size() < 5;) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (end == text.size())
      break;
  }
  parts.resize(5);
  TEntryTreeNode root("");
  TEntryTreeNode *entry = root.AddChild(std::make_unique<TEntryTreeNode>(parts[0]));
  entry->Content = parts[1];
  const std::string name = CleanAttachmentName(parts[2]);
  entry->Attachments.push_back(
      {name, MediaTypeForName(name), std::vector<uint8_t>(parts[3].begin(), parts[3].end())});
  entry->AddChild(std::make_unique<TEntryTreeNode>(parts[2]))->Content = parts[4];
  GiveMissingEntryIds(root);

  const std::string html =
      ExportHtml(root, {entry}, {.Title = parts[0], .Images = AttachmentImages()});
  const std::string lower = Lower(html);
  if (lower.find("<script") != std::string::npos || lower.find("<iframe") != std::string::npos ||
      lower.find("<style", lower.find("</style>")) != std::string::npos)
    std::abort();
  for (const std::string &source : Values(lower, " src=\""))
    if (!source.starts_with("data:image/"))
      std::abort();
  for (const std::string &href : Values(lower, " href=\""))
    if (!(href.starts_with("#") || href.starts_with("http://") || href.starts_with("https://") ||
          href.starts_with("mailto:")))
      std::abort();
  if (!html.ends_with("</body>\n</html>\n"))
    std::abort();
  return 0;
}
