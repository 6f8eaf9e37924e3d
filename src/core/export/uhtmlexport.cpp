#include "core/export/uhtmlexport.h"

#include "core/crypto/ucryptolayers.h"
#include "core/import/uvaulttext.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/ulinks.h"

#include <md4c-html.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_map>
#include <utility>

namespace {

// Kept small and plain: the page must read well printed and on screen, in any browser.
constexpr const char *KStyle =
    "body{font-family:sans-serif;max-width:50em;margin:2em auto;padding:0 1em;line-height:1.45;"
    "color:#222}\n"
    "pre,code{font-family:monospace}\n"
    "pre{background:#f4f4f4;padding:.6em;overflow-x:auto;white-space:pre-wrap}\n"
    "table{border-collapse:collapse}\n"
    "th,td{border:1px solid #999;padding:.2em .5em}\n"
    "nav ul{list-style:none;padding-left:1.2em}\n"
    "h1,h2,h3,h4,h5,h6{page-break-after:avoid}\n"
    ".entry{border-top:1px solid #ccc;margin-top:1.5em}\n";

// Every ASCII punctuation character with a backslash: Markdown then shows the text as it is.
std::string MarkdownLiteral(const std::string &text) {
  std::string out;
  for (const char c : text) {
    if (std::strchr("\\`*_{}[]()<>#+-.!|~\"'&$%,:;=?@^/", c) && c != '\0')
      out += '\\';
    out += c;
  }
  return out;
}

// [[links]] as Markdown links to the anchors on the page; a link to an entry without one shows
// its text, a broken link stays as written.
std::string LinksAsMarkdown(const std::string &body, const TEntryTitleIndex &titles,
                            const std::unordered_map<const TEntryTreeNode *, int> &anchors) {
  const std::vector<TEntryLink> links = FindEntryLinks(body);
  if (links.empty())
    return body;
  std::string out;
  std::size_t copied = 0;
  for (const TEntryLink &link : links) {
    const TEntryTreeNode *target = titles.Resolve(link);
    if (!target)
      continue;
    out.append(body, copied, link.Begin - copied);
    const auto anchor = anchors.find(target);
    if (anchor != anchors.end())
      out += "[" + MarkdownLiteral(link.Label()) + "](#e" + std::to_string(anchor->second) + ")";
    else
      out += MarkdownLiteral(link.Label());
    copied = link.End;
  }
  return out.append(body, copied, std::string::npos);
}

// The mark an image's address carries from the Markdown to the tag: the width it is shown at.
constexpr std::string_view KWidthMark = "#hushleaf-width=";

// "![[NAME]]" and "![[NAME|200]]" (an attachment shown in place, 200 pixels wide) as Markdown
// images, which md4c knows; the width rides on the address to the rewriter.
std::string EmbedsAsMarkdown(const std::string &body) {
  std::string out;
  std::size_t copied = 0;
  for (const TVaultReference &embed : FindVaultReferences(body)) {
    if (embed.Kind != TVaultReferenceKind::WikiEmbed)
      continue;
    std::string_view name(body.data() + embed.TargetBegin, embed.TargetEnd - embed.TargetBegin);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
      name.remove_suffix(1);
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t'))
      name.remove_prefix(1);
    const std::string &shown = embed.Shown;
    const std::size_t digits = std::min(shown.find_first_not_of("0123456789"), shown.size());
    const bool sized =
        digits > 0 && digits <= 5 && (digits == shown.size() || shown[digits] == 'x');
    out.append(body, copied, embed.Begin - copied);
    out += "![" + MarkdownLiteral(sized || !embed.HasShown ? std::string(name) : shown) + "](" +
           PercentEncodedName(name);
    if (sized)
      out += std::string(KWidthMark) + shown.substr(0, digits);
    out += ")";
    copied = embed.End;
  }
  return out.append(body, copied, std::string::npos);
}

// An attribute value as md4c wrote it, back to the text it stood for.
std::string DecodeAttribute(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value.compare(i, 5, "&amp;") == 0) {
      out += '&';
      i += 4;
    } else if (value[i] == '%' && i + 2 < value.size() &&
               std::isxdigit(static_cast<unsigned char>(value[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(value[i + 2]))) {
      out += static_cast<char>(std::stoi(std::string(value.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    } else {
      out += value[i];
    }
  }
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

// A link's address that loads nothing and runs nothing when followed: an anchor on the page, a
// web page or a mail address. Any other (javascript:, data:, file:, a relative path) is dropped.
bool SafeHref(std::string_view url) {
  return StartsWithNoCase(url, "#") || StartsWithNoCase(url, "http://") ||
         StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "mailto:");
}

// Goes over md4c's output once, tag by tag: with raw HTML off, every "<" in it starts a tag md4c
// wrote (a "<" of the text comes as "&lt;"), so the tags can be read without a parser. Images
// get their data: URL or lose their source, links with an unsafe address lose it, headings move
// down below the entry's own.
class TBodyRewriter {
public:
  TBodyRewriter(const TEntryTreeNode &entry, int shift, const THtmlImageSource &images)
      : FEntry(entry), FShift(shift), FImages(images) {}

  void Rewrite(std::string_view html, std::string &out) const {
    std::size_t at = 0;
    while (at < html.size()) {
      const std::size_t tag = html.find('<', at);
      if (tag == std::string_view::npos) {
        out.append(html.substr(at));
        return;
      }
      out.append(html.substr(at, tag - at));
      at = tag + Tag(html.substr(tag), out);
    }
  }

private:
  // Writes the tag at the start of html; returns the bytes it took.
  std::size_t Tag(std::string_view html, std::string &out) const {
    if (html.size() >= 4 && (html[1] == 'h' || (html[1] == '/' && html[2] == 'h'))) {
      const std::size_t digit = html[1] == '/' ? 3 : 2;
      if (digit < html.size() && html[digit] >= '1' && html[digit] <= '6') {
        const int level = std::min(6, html[digit] - '0' + FShift);
        out.append(html.substr(0, digit));
        out += static_cast<char>('0' + level);
        return digit + 1;
      }
    }
    if (html.compare(0, 10, "<img src=\"") == 0) {
      std::string width;
      const std::size_t taken = Attribute(html, 10, out, [this, &width](std::string name) {
        const std::size_t mark = name.rfind(KWidthMark);
        if (mark != std::string::npos) {
          width = name.substr(mark + KWidthMark.size());
          name.resize(mark);
        }
        const std::string url = FImages ? FImages(FEntry, name) : std::string();
        return StartsWithNoCase(url, "data:") ? url : std::string();
      });
      if (!width.empty() && width.find_first_not_of("0123456789") == std::string::npos)
        out += " width=\"" + width + "\"";
      return taken;
    }
    if (html.compare(0, 9, "<a href=\"") == 0)
      return Attribute(html, 9, out,
                       [](const std::string &url) { return SafeHref(url) ? url : std::string(); });
    out += '<';
    return 1;
  }

  // The tag's first attribute, starting at valueAt, replaced by what change makes of it, or left
  // out when that is empty.
  template <class TChange>
  static std::size_t Attribute(std::string_view html, std::size_t valueAt, std::string &out,
                               TChange change) {
    const std::size_t end = html.find('"', valueAt);
    if (end == std::string_view::npos) {
      out += "&lt;";
      return 1;
    }
    const std::string_view name = html.substr(1, html.find(' ') - 1);
    const std::string value = change(DecodeAttribute(html.substr(valueAt, end - valueAt)));
    out += '<';
    out.append(name);
    if (!value.empty())
      out += " " + std::string(html.substr(name.size() + 2, valueAt - name.size() - 2)) +
             EscapeHtml(value) + "\"";
    return end + 1;
  }

  const TEntryTreeNode &FEntry;
  int FShift;
  const THtmlImageSource &FImages;
};

void AppendOutput(const MD_CHAR *text, MD_SIZE size, void *userdata) {
  static_cast<std::string *>(userdata)->append(text, size);
}

int HeadingLevel(int depth) {
  return std::min(depth, 6);
}

} // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

THtmlImageSource AttachmentImages() {
  return [](const TEntryTreeNode &entry, std::string_view name) {
    const TAttachment *attachment = FindAttachment(entry, name);
    if (!attachment || !IsImageMediaType(attachment->MediaType))
      return std::string();
    return "data:" + attachment->MediaType + ";base64," + Base64Encode(attachment->Data);
  };
}

std::string ExportHtml(const TEntryTreeNode &root, const std::vector<const TEntryTreeNode *> &tops,
                       const THtmlExportOptions &options) {
  // The entries in page order with their depth (1 for a top), walked without recursion since a
  // branch may be a thousand levels deep.
  std::vector<std::pair<const TEntryTreeNode *, int>> entries;
  std::unordered_map<const TEntryTreeNode *, int> anchors;
  std::vector<std::pair<const TEntryTreeNode *, int>> stack;
  for (auto top = tops.rbegin(); top != tops.rend(); ++top)
    stack.emplace_back(*top, 1);
  while (!stack.empty()) {
    const auto [entry, depth] = stack.back();
    stack.pop_back();
    anchors.emplace(entry, static_cast<int>(entries.size()) + 1);
    entries.emplace_back(entry, depth);
    for (int i = entry->ChildCount() - 1; i >= 0; --i)
      stack.emplace_back(entry->GetChild(i), depth + 1);
  }
  const TEntryTitleIndex titles(root);

  std::string out = "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
                    "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
                    "img-src data:; style-src 'unsafe-inline'\">\n<title>" +
                    EscapeHtml(options.Title) + "</title>\n<style>\n" + KStyle +
                    "</style>\n</head>\n<body>\n<nav>\n";
  int open = 0; // lists open in the table of contents
  for (const auto &[entry, depth] : entries) {
    if (depth > open) {
      for (; open < depth; ++open)
        out += "<ul>\n<li>";
    } else {
      for (; open > depth; --open)
        out += "</li>\n</ul>\n";
      out += "</li>\n<li>";
    }
    out += "<a href=\"#e" + std::to_string(anchors.at(entry)) + "\">" + EscapeHtml(entry->Title) +
           "</a>";
  }
  for (; open > 0; --open)
    out += "</li>\n</ul>\n";
  out += "</nav>\n";

  std::string rendered;
  for (const auto &[entry, depth] : entries) {
    const int level = HeadingLevel(depth);
    out += "<div class=\"entry\">\n<h" + std::to_string(level) + " id=\"e" +
           std::to_string(anchors.at(entry)) + "\">" + EscapeHtml(entry->Title) + "</h" +
           std::to_string(level) + ">\n";
    // Most bodies hold no link and are rendered as they are.
    const bool hasLink = entry->Content.find("[[") != std::string::npos;
    const std::string linked = hasLink
                                   ? LinksAsMarkdown(entry->Content.find("![[") != std::string::npos
                                                         ? EmbedsAsMarkdown(entry->Content)
                                                         : entry->Content,
                                                     titles, anchors)
                                   : "";
    const std::string &markdown = hasLink ? linked : entry->Content;
    rendered.clear();
    md_html(markdown.data(), static_cast<MD_SIZE>(markdown.size()), AppendOutput, &rendered,
            MD_DIALECT_GITHUB | MD_FLAG_NOHTML, MD_HTML_FLAG_SKIP_UTF8_BOM);
    out.reserve(out.size() + rendered.size() + rendered.size() / 8);
    TBodyRewriter(*entry, depth, options.Images).Rewrite(rendered, out);
    out += "</div>\n";
  }
  return out + "</body>\n</html>\n";
}
