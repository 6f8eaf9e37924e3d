#pragma once
// A notebook, or one entry with the entries below it, as one self-contained HTML page: a table of
// contents linking to every entry, then each entry's title as a heading at its depth and its body
// rendered from Markdown (GitHub tables, task lists, strikethrough). The page loads nothing: no
// script, no style sheet, font or image from elsewhere; images are data: URLs or left out. Raw
// HTML in a body is shown as text. Links between entries ([[Title]]) lead to the entry's heading
// when it is on the page; otherwise their text stays.

#include "core/notebook/uentrytreenode.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The data: URL of the image an entry shows as ![](name) or ![[name]], or "" to leave it out.
using THtmlImageSource =
    std::function<std::string(const TEntryTreeNode &entry, std::string_view name)>;

// Images from the entry's own attachments: an attachment of that name whose media type is an image
// the program shows, as a data: URL.
THtmlImageSource AttachmentImages();

struct THtmlExportOptions {
  std::string Title; // the page's title
  // Where images come from; unset, every image is left out (its text stays).
  THtmlImageSource Images;
};

// The page for the entries of tops (with everything below them), in tree order. Links are
// resolved in the whole tree below root, as the window resolves them.
std::string ExportHtml(const TEntryTreeNode &root, const std::vector<const TEntryTreeNode *> &tops,
                       const THtmlExportOptions &options);

// text with &, <, >, " and ' as character references.
std::string EscapeHtml(std::string_view text);
