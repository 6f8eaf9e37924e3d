#include "core/import/ucherrytreeimport.h"

#include "core/crypto/ucryptolayers.h"
#include "core/io/ufileio.h"
#include "core/notebook/uattachment.h"
#include "core/notebook/uentryid.h"
#include "core/notebook/ulinks.h"

#include <pugixml.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// ---- What both forms hold
// ------------------------------------------------------------------------

struct TStyle {
  bool Bold = false, Italic = false, Underline = false, Strike = false, Mono = false;
  int Heading = 0;  // 1 .. 6 for h1 .. h6
  std::string Link; // CherryTree's link attribute: "webs URL", "file B64", "node ID", ...
  bool SameMarks(const TStyle &other) const {
    return Bold == other.Bold && (Italic || Underline) == (other.Italic || other.Underline) &&
           Strike == other.Strike && Mono == other.Mono && Link == other.Link;
  }
};

struct TSpan {
  std::string Text;
  TStyle Style;
};

// An object embedded in the text at a character offset (each object takes one character).
struct TObject {
  enum TKind { Image, File, Table, Code, Skip } Kind = Skip;
  long long Offset = 0;
  std::vector<uint8_t> Bytes;                 // image or file
  std::string Name;                           // file name
  std::string Text;                           // code
  std::string Language;                       // code
  std::vector<std::vector<std::string>> Rows; // table, header first
};

struct TNode {
  long long Id = 0;
  std::string Name;
  std::string Syntax; // "custom-colors" for rich text, "plain-text", or a language
  std::vector<TSpan> Spans;
  std::vector<TObject> Objects;
  std::vector<std::unique_ptr<TNode>> Children;
};

[[noreturn]] void Fail(TCherryTreeFailure kind, const std::string &message) {
  throw ECherryTreeError(kind, message);
}

int ParseInt(const char *text, int fallback) {
  if (!text || !*text)
    return fallback;
  char *end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' ? static_cast<int>(std::clamp<long>(value, -1, 1 << 30)) : fallback;
}

// ---- XML
// -------------------------------------------------------------------------------------------

constexpr unsigned KXmlOptions = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol |
                                 pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
                                 pugi::parse_doctype;

// Parses text into doc as the notebook reader would, refusing a document type declaration: it is
// where entities would be declared, and CherryTree writes none.
void ParseXml(pugi::xml_document &doc, std::string &text) {
  const pugi::xml_parse_result parsed =
      doc.load_buffer_inplace(text.data(), text.size(), KXmlOptions, pugi::encoding_utf8);
  if (!parsed)
    Fail(TCherryTreeFailure::Damaged, std::string("not well-formed XML: ") + parsed.description() +
                                          " (at byte " + std::to_string(parsed.offset) + ")");
  for (pugi::xml_node child : doc.children())
    if (child.type() == pugi::node_doctype)
      Fail(TCherryTreeFailure::Doctype,
           "the XML declares a document type (and with it, maybe, entities); it is not read");
}

std::string ChildText(pugi::xml_node element) {
  std::string text;
  for (pugi::xml_node child : element.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      text += child.value();
  return text;
}

TStyle StyleOf(pugi::xml_node richText) {
  TStyle style;
  for (pugi::xml_attribute attribute : richText.attributes()) {
    const std::string_view name = attribute.name(), value = attribute.value();
    if (name == "weight")
      style.Bold = value == "heavy" || value == "bold";
    else if (name == "style")
      style.Italic = value == "italic";
    else if (name == "underline")
      style.Underline = !value.empty() && value != "none";
    else if (name == "strikethrough")
      style.Strike = value == "true";
    else if (name == "family")
      style.Mono = value == "monospace";
    else if (name == "link")
      style.Link = value;
    else if (name == "scale" && value.size() == 2 && value[0] == 'h' && value[1] >= '1' &&
             value[1] <= '6')
      style.Heading = value[1] - '0';
  }
  return style;
}

std::vector<uint8_t> DecodeBase64(const std::string &text) {
  return Base64Decode(text);
}

// A table's rows as CherryTree keeps them: its header row last.
std::vector<std::vector<std::string>> TableRows(pugi::xml_node table) {
  std::vector<std::vector<std::string>> rows;
  for (pugi::xml_node row = table.child("row"); row; row = row.next_sibling("row")) {
    std::vector<std::string> cells;
    for (pugi::xml_node cell = row.child("cell"); cell; cell = cell.next_sibling("cell"))
      cells.push_back(ChildText(cell));
    rows.push_back(std::move(cells));
  }
  if (!rows.empty())
    std::rotate(rows.begin(), rows.end() - 1, rows.end());
  return rows;
}

TObject ImageObject(pugi::xml_node png, int &skipped) {
  TObject object;
  object.Offset = ParseInt(png.attribute("char_offset").value(), 0);
  if (png.attribute("anchor")) {
    ++skipped; // an anchor is a place to link to; Markdown has none
    return object;
  }
  object.Bytes = DecodeBase64(ChildText(png));
  object.Name = png.attribute("filename").value();
  object.Kind = object.Name.empty() ? TObject::Image : TObject::File;
  if (object.Bytes.empty()) {
    ++skipped;
    object.Kind = TObject::Skip;
  }
  return object;
}

// The rich text and embedded objects of node (a "node" element, or the "node" of a SQLite row's
// text), skipping child nodes, which the caller reads.
void ReadNodeContent(pugi::xml_node element, TNode &node, int &skipped) {
  for (pugi::xml_node child : element.children()) {
    if (child.type() != pugi::node_element)
      continue;
    const std::string_view name = child.name();
    if (name == "rich_text") {
      node.Spans.push_back({ChildText(child), StyleOf(child)});
    } else if (name == "encoded_png") {
      node.Objects.push_back(ImageObject(child, skipped));
    } else if (name == "table") {
      TObject table;
      table.Kind = TObject::Table;
      table.Offset = ParseInt(child.attribute("char_offset").value(), 0);
      table.Rows = TableRows(child);
      node.Objects.push_back(std::move(table));
    } else if (name == "codebox") {
      TObject code;
      code.Kind = TObject::Code;
      code.Offset = ParseInt(child.attribute("char_offset").value(), 0);
      code.Text = ChildText(child);
      code.Language = child.attribute("syntax_highlighting").value();
      node.Objects.push_back(std::move(code));
    } else if (name != "node") {
      ++skipped;
    }
  }
}

void ReadXmlNode(pugi::xml_node element, TNode &node, int &skipped) {
  node.Id = ParseInt(element.attribute("unique_id").value(), 0);
  node.Name = element.attribute("name").value();
  node.Syntax = element.attribute("prog_lang").value();
  ReadNodeContent(element, node, skipped);
}

std::vector<std::unique_ptr<TNode>> NodesFromXml(std::string &xml, int &skipped) {
  pugi::xml_document doc;
  ParseXml(doc, xml);
  const pugi::xml_node top = doc.document_element();
  if (std::strcmp(top.name(), "cherrytree") != 0)
    Fail(TCherryTreeFailure::NotCherryTree, "not a CherryTree document");
  std::vector<std::unique_ptr<TNode>> result;
  // Without recursion: (element, its node) of every node being read, innermost last.
  struct TOpen {
    pugi::xml_node Element;
    pugi::xml_node Next; // the next child element to look at
    TNode *Node;
  };
  std::vector<TOpen> open;
  for (pugi::xml_node child : top.children()) {
    if (child.type() != pugi::node_element)
      continue;
    if (std::strcmp(child.name(), "node") != 0) {
      if (std::strcmp(child.name(), "bookmarks") != 0)
        ++skipped;
      continue;
    }
    result.push_back(std::make_unique<TNode>());
    ReadXmlNode(child, *result.back(), skipped);
    open.push_back({child, child.child("node"), result.back().get()});
    while (!open.empty()) {
      TOpen &current = open.back();
      const pugi::xml_node next = current.Next;
      if (!next) {
        open.pop_back();
        continue;
      }
      current.Next = next.next_sibling("node");
      if (open.size() >= static_cast<std::size_t>(KMaxEntryDepth))
        Fail(TCherryTreeFailure::TooDeep,
             "nodes are nested more than " + std::to_string(KMaxEntryDepth) + " levels deep");
      current.Node->Children.push_back(std::make_unique<TNode>());
      TNode *added = current.Node->Children.back().get();
      ReadXmlNode(next, *added, skipped);
      open.push_back({next, next.child("node"), added});
    }
  }
  return result;
}

// ---- SQLite
// ----------------------------------------------------------------------------------------

class TDatabase {
public:
  explicit TDatabase(std::string_view bytes) {
    if (sqlite3_open_v2(":memory:", &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) !=
        SQLITE_OK)
      Fail(TCherryTreeFailure::Damaged, "the database cannot be opened");
    // A hostile file must not run anything or grow without bound.
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(FDb, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_limit(FDb, SQLITE_LIMIT_EXPR_DEPTH, 100);
    // The image is read where it lies, never written: the database is read-only.
    auto *data = reinterpret_cast<unsigned char *>(const_cast<char *>(bytes.data()));
    if (sqlite3_deserialize(FDb, "main", data, static_cast<sqlite3_int64>(bytes.size()),
                            static_cast<sqlite3_int64>(bytes.size()),
                            SQLITE_DESERIALIZE_READONLY) != SQLITE_OK)
      Fail(TCherryTreeFailure::Damaged, "the database cannot be read");
  }
  ~TDatabase() { sqlite3_close(FDb); }
  TDatabase(const TDatabase &) = delete;
  TDatabase &operator=(const TDatabase &) = delete;

  bool HasTable(const char *name) {
    bool found = false;
    Each(
        "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1",
        [&](sqlite3_stmt *) { found = true; }, name);
    return found;
  }

  // Runs sql, calling row for each result row.
  template <class TRow> void Each(const char *sql, TRow row, const char *parameter = nullptr) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr) != SQLITE_OK)
      Fail(TCherryTreeFailure::Damaged,
           std::string("the database cannot be read: ") + sqlite3_errmsg(FDb));
    struct TFinalize {
      sqlite3_stmt *S;
      ~TFinalize() { sqlite3_finalize(S); }
    } finalize{statement};
    if (parameter)
      sqlite3_bind_text(statement, 1, parameter, -1, SQLITE_STATIC);
    int step;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
      row(statement);
    if (step != SQLITE_DONE)
      Fail(TCherryTreeFailure::Damaged,
           std::string("the database cannot be read: ") + sqlite3_errmsg(FDb));
  }

private:
  sqlite3 *FDb = nullptr;
};

std::string ColumnText(sqlite3_stmt *statement, int column) {
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
              : std::string();
}

std::vector<std::unique_ptr<TNode>> NodesFromSqlite(std::string_view bytes, int &skipped) {
  TDatabase db(bytes);
  for (const char *table : {"node", "children"})
    if (!db.HasTable(table))
      Fail(TCherryTreeFailure::NotCherryTree, "not a CherryTree document");
  std::unordered_map<long long, std::unique_ptr<TNode>> nodes;
  db.Each("SELECT node_id, name, txt, syntax FROM node", [&](sqlite3_stmt *row) {
    auto node = std::make_unique<TNode>();
    node->Id = sqlite3_column_int64(row, 0);
    node->Name = ColumnText(row, 1);
    node->Syntax = ColumnText(row, 3);
    std::string text = ColumnText(row, 2);
    if (node->Syntax == "custom-colors") {
      // Rich text is kept as the XML of one node.
      pugi::xml_document doc;
      ParseXml(doc, text);
      ReadNodeContent(doc.document_element(), *node, skipped);
    } else {
      node->Spans.push_back({std::move(text), {}});
    }
    nodes[node->Id] = std::move(node);
  });
  const auto addObject = [&](long long id, TObject object) {
    const auto found = nodes.find(id);
    if (found == nodes.end())
      ++skipped;
    else
      found->second->Objects.push_back(std::move(object));
  };
  if (db.HasTable("codebox"))
    db.Each("SELECT node_id, offset, txt, syntax FROM codebox", [&](sqlite3_stmt *row) {
      TObject code;
      code.Kind = TObject::Code;
      code.Offset = sqlite3_column_int64(row, 1);
      code.Text = ColumnText(row, 2);
      code.Language = ColumnText(row, 3);
      addObject(sqlite3_column_int64(row, 0), std::move(code));
    });
  if (db.HasTable("grid"))
    db.Each("SELECT node_id, offset, txt FROM grid", [&](sqlite3_stmt *row) {
      TObject table;
      table.Kind = TObject::Table;
      table.Offset = sqlite3_column_int64(row, 1);
      std::string text = ColumnText(row, 2);
      pugi::xml_document doc;
      ParseXml(doc, text);
      table.Rows = TableRows(doc.document_element());
      addObject(sqlite3_column_int64(row, 0), std::move(table));
    });
  if (db.HasTable("image"))
    db.Each("SELECT node_id, offset, anchor, png, filename FROM image", [&](sqlite3_stmt *row) {
      TObject image;
      image.Offset = sqlite3_column_int64(row, 1);
      const auto *png = static_cast<const uint8_t *>(sqlite3_column_blob(row, 3));
      image.Bytes.assign(png, png + sqlite3_column_bytes(row, 3));
      image.Name = ColumnText(row, 4);
      image.Kind = image.Name.empty() ? TObject::Image : TObject::File;
      if (!ColumnText(row, 2).empty() || image.Bytes.empty())
        image.Kind = TObject::Skip; // an anchor, or nothing to keep
      if (image.Kind == TObject::Skip)
        ++skipped;
      addObject(sqlite3_column_int64(row, 0), std::move(image));
    });

  // The tree: each node under its father (0 for the top level) in the order of "sequence".
  std::map<long long, std::vector<std::pair<long long, long long>>>
      childrenOf; // father -> (seq, id)
  db.Each("SELECT node_id, father_id, sequence FROM children", [&](sqlite3_stmt *row) {
    childrenOf[sqlite3_column_int64(row, 1)].push_back(
        {sqlite3_column_int64(row, 2), sqlite3_column_int64(row, 0)});
  });
  for (auto &[father, list] : childrenOf)
    std::stable_sort(list.begin(), list.end());
  std::vector<std::unique_ptr<TNode>> result;
  std::set<long long> placed;
  // Without recursion; a node listed twice or under itself is placed once.
  struct TOpen {
    TNode *Node;
    long long Id;
    std::size_t Next;
  };
  std::vector<TOpen> open{{nullptr, 0, 0}};
  while (!open.empty()) {
    TOpen &current = open.back();
    const auto list = childrenOf.find(current.Id);
    if (list == childrenOf.end() || current.Next >= list->second.size()) {
      open.pop_back();
      continue;
    }
    const long long id = list->second[current.Next++].second;
    const auto found = nodes.find(id);
    if (found == nodes.end() || !found->second || !placed.insert(id).second)
      continue;
    if (open.size() > static_cast<std::size_t>(KMaxEntryDepth))
      Fail(TCherryTreeFailure::TooDeep,
           "nodes are nested more than " + std::to_string(KMaxEntryDepth) + " levels deep");
    TNode *node = found->second.get();
    if (current.Node)
      current.Node->Children.push_back(std::move(found->second));
    else
      result.push_back(std::move(found->second));
    open.push_back({node, id, 0});
  }
  return result;
}

// ---- Markdown
// --------------------------------------------------------------------------------------

std::size_t Utf8Length(unsigned char lead) {
  return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

bool IsWordByte(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

// Text that Markdown shows as it is written.
std::string EscapeMarkdown(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    bool escape = c == '\\' || c == '*' || c == '`' || c == '[' || c == ']';
    // Inside a word "_" emphasizes nothing; at its edge it may.
    if (c == '_')
      escape =
          !(i > 0 && IsWordByte(text[i - 1]) && i + 1 < text.size() && IsWordByte(text[i + 1]));
    if (escape)
      out += '\\';
    out += c;
  }
  return out;
}

// A code span holding text, with a fence of backticks longer than any run inside it.
std::string CodeSpan(std::string_view text) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(longest + 1, '`');
  const bool pad = !text.empty() && (text.front() == '`' || text.back() == '`');
  return fence + (pad ? " " : "") + std::string(text) + (pad ? " " : "") + fence;
}

std::string FencedBlock(std::string text, const std::string &language) {
  std::size_t longest = 0, run = 0;
  for (char c : text) {
    run = c == '`' ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  const std::string fence(std::max<std::size_t>(3, longest + 1), '`');
  if (!text.empty() && text.back() != '\n')
    text += '\n';
  // CherryTree names languages as GtkSourceView does; Markdown's fences know Python as "python".
  std::string shown = language == "plain-text" ? std::string()
                      : language == "python3"  ? std::string("python")
                                               : language;
  // The info string holds a name, nothing that could end the fence line or the fence.
  std::erase_if(shown, [](char c) {
    return !std::isalnum(static_cast<unsigned char>(c)) &&
           std::string_view("+#._-").find(c) == std::string_view::npos;
  });
  return fence + shown + "\n" + text + fence + "\n";
}

std::string TableCell(std::string_view text) {
  std::string cell;
  for (char c : EscapeMarkdown(text)) {
    if (c == '|')
      cell += "\\|";
    else if (c == '\n' || c == '\r' || c == '\t')
      cell += ' ';
    else
      cell += c;
  }
  return cell.empty() ? " " : cell;
}

std::string MarkdownTable(const std::vector<std::vector<std::string>> &rows) {
  std::size_t columns = 0;
  for (const auto &row : rows)
    columns = std::max(columns, row.size());
  if (columns == 0)
    return std::string();
  std::string out;
  const auto line = [&](const std::vector<std::string> *row) {
    out += '|';
    for (std::size_t c = 0; c < columns; ++c)
      out += ' ' +
             (!row              ? std::string("---")
              : c < row->size() ? TableCell((*row)[c])
                                : " ") +
             " |";
    out += '\n';
  };
  line(&rows[0]);
  line(nullptr);
  for (std::size_t r = 1; r < rows.size(); ++r)
    line(&rows[r]);
  return out;
}

// List bullets at a line's start as Markdown has them: CherryTree's bullets and check boxes.
std::string ListPrefix(std::string_view &line) {
  std::size_t indent = 0;
  while (indent < line.size() && line[indent] == ' ')
    ++indent;
  static constexpr std::pair<std::string_view, std::string_view> marks[] = {
      {"\u2022 ", "- "},     {"\u25C7 ", "- "},     {"\u25AA ", "- "},
      {"\u2192 ", "- "},     {"\u21D2 ", "- "},     {"\u2610 ", "- [ ] "},
      {"\u2611 ", "- [x] "}, {"\u2612 ", "- [x] "}, {"- ", "- "}};
  for (const auto &[mark, markdown] : marks)
    if (line.substr(indent).starts_with(mark)) {
      line.remove_prefix(indent + mark.size());
      return std::string(indent, ' ') + std::string(markdown);
    }
  return std::string();
}

class TMarkdownWriter {
public:
  TMarkdownWriter(TEntryTreeNode &entry, const std::unordered_map<long long, std::string> &titles,
                  TCherryTreeImport &summary)
      : FEntry(entry), FTitles(titles), FSummary(summary) {}

  void Text(std::string_view text, const TStyle &style) {
    while (!text.empty()) {
      const std::size_t end = text.find('\n');
      if (!FLine.empty() && !FLine.back().Raw && FLine.back().Style.SameMarks(style) &&
          FLine.back().Style.Heading == style.Heading)
        FLine.back().Text += text.substr(0, end);
      else if (end != 0)
        FLine.push_back({std::string(text.substr(0, end)), style});
      if (end == std::string_view::npos)
        return;
      EndLine();
      text.remove_prefix(end + 1);
    }
  }

  void Object(TObject &object) {
    switch (object.Kind) {
    case TObject::Image:
    case TObject::File: {
      const bool image = object.Kind == TObject::Image;
      std::string name =
          image ? "image-" + std::to_string(++FImages) + ".png" : CleanAttachmentName(object.Name);
      name = UniqueAttachmentName(FEntry, name);
      const std::string type = image ? "image/png" : MediaTypeForName(name);
      FEntry.Attachments.emplace_back(name, type, std::move(object.Bytes));
      ++FSummary.AttachmentCount;
      FLine.push_back({IsImageMediaType(type) ? "![](" + name + ")" : CodeSpan(name), {}});
      FLine.back().Raw = true;
      break;
    }
    case TObject::Table:
      Block(MarkdownTable(object.Rows));
      break;
    case TObject::Code:
      Block(FencedBlock(object.Text, object.Language));
      break;
    case TObject::Skip:
      break;
    }
  }

  std::string Finish() {
    if (!FLine.empty() || FAfterBlock)
      EndLine();
    while (FOut.ends_with("\n\n"))
      FOut.pop_back();
    return std::move(FOut);
  }

private:
  struct TPiece {
    std::string Text;
    TStyle Style;
    bool Raw = false;
  };

  void Block(const std::string &block) {
    if (block.empty())
      return;
    if (!FLine.empty())
      EndLine();
    if (!FOut.empty() && !FOut.ends_with("\n\n"))
      FOut += '\n';
    FOut += block;
    FAfterBlock = true;
    FPrevious = TLineKind::Other;
  }

  std::string Inline(const TPiece &piece) const {
    if (piece.Raw)
      return piece.Text;
    // Marks go round the text without its surrounding blanks, which Markdown wants outside.
    const std::string_view text = piece.Text;
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
      return std::string(text);
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string_view core = text.substr(first, last - first + 1);
    const TStyle &style = piece.Style;
    std::string shown = style.Mono ? CodeSpan(core) : EscapeMarkdown(core);
    const std::string emphasis =
        std::string(style.Bold ? "**" : "") + (style.Italic || style.Underline ? "*" : "");
    if (style.Strike)
      shown = "~~" + shown + "~~";
    shown = emphasis + shown + std::string(emphasis.rbegin(), emphasis.rend());
    if (!style.Link.empty())
      shown = Linked(shown, core, style.Link);
    return std::string(text.substr(0, first)) + shown + std::string(text.substr(last + 1));
  }

  std::string Linked(const std::string &shown, std::string_view plain,
                     const std::string &link) const {
    const std::size_t space = link.find(' ');
    const std::string kind = link.substr(0, space);
    const std::string target = space == std::string::npos ? std::string() : link.substr(space + 1);
    if (kind == "webs" && !target.empty())
      return "[" + shown + "](<" + target + ">)";
    if (kind == "node") {
      const long long id = std::atoll(target.c_str());
      const auto found = FTitles.find(id);
      if (found != FTitles.end() && found->second.find('\n') == std::string::npos) {
        const std::string title = EscapeLinkTitle(found->second);
        return plain == found->second ? "[[" + title + "]]"
                                      : "[[" + title + "|" + std::string(plain) + "]]";
      }
    }
    if ((kind == "file" || kind == "fold") && !target.empty()) {
      const std::vector<uint8_t> path = Base64Decode(target);
      return "[" + shown + "](<file://" + std::string(path.begin(), path.end()) + ">)";
    }
    return shown;
  }

  enum class TLineKind { Other, Text, List };

  // Whether line begins as an item of a numbered list ("1. ", "2) ").
  static bool Numbered(std::string_view line) {
    std::size_t at = line.find_first_not_of(' ');
    const std::size_t digits = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9')
      ++at;
    return at != digits && at + 1 < line.size() && (line[at] == '.' || line[at] == ')') &&
           line[at + 1] == ' ';
  }

  void EndLine() {
    // A block stands on its own line: the line break after it ends that line, with a blank line.
    if (FAfterBlock) {
      FOut += '\n';
      FAfterBlock = false;
      if (FLine.empty())
        return;
    }
    std::string line;
    int heading = 0;
    for (const TPiece &piece : FLine)
      if (!piece.Raw && piece.Text.find_first_not_of(" \t") != std::string::npos) {
        heading = piece.Style.Heading;
        break;
      }
    std::string prefix;
    if (!FLine.empty() && !FLine.front().Raw && !heading) {
      std::string_view first = FLine.front().Text;
      prefix = ListPrefix(first);
      FLine.front().Text.erase(0, FLine.front().Text.size() - first.size());
    }
    for (const TPiece &piece : FLine)
      line += Inline(piece);
    if (heading)
      line = std::string(heading, '#') + " " +
             line.substr(line.find_first_not_of(" \t") == std::string::npos
                             ? line.size()
                             : line.find_first_not_of(" \t"));
    else if (prefix.empty() && (line.starts_with('#') || line.starts_with('>')))
      line.insert(0, 1, '\\');
    // CherryTree shows every line as a line: consecutive text lines get Markdown's hard break
    // (two blanks), and text after a list a blank line, so that it does not join the last item.
    const TLineKind kind = heading                                              ? TLineKind::Other
                           : !prefix.empty() || Numbered(line)                  ? TLineKind::List
                           : line.find_first_not_of(" \t") == std::string::npos ? TLineKind::Other
                                                                                : TLineKind::Text;
    if (kind == TLineKind::Text && FPrevious == TLineKind::Text)
      FOut.insert(FOut.size() - 1, "  ");
    else if (kind == TLineKind::Text && FPrevious == TLineKind::List)
      FOut += '\n';
    FPrevious = kind;
    FOut += prefix + line + '\n';
    FLine.clear();
  }

  TEntryTreeNode &FEntry;
  const std::unordered_map<long long, std::string> &FTitles;
  TCherryTreeImport &FSummary;
  std::vector<TPiece> FLine;
  std::string FOut;
  bool FAfterBlock = false;
  TLineKind FPrevious = TLineKind::Other;
  int FImages = 0;
};

// The body of node, in Markdown; attachments go to entry.
std::string NodeBody(TNode &node, TEntryTreeNode &entry,
                     const std::unordered_map<long long, std::string> &titles,
                     TCherryTreeImport &summary) {
  if (node.Syntax != "custom-colors" && !node.Syntax.empty()) {
    std::string text;
    for (const TSpan &span : node.Spans)
      text += span.Text;
    if (node.Syntax == "plain-text")
      return text;
    return FencedBlock(std::move(text), node.Syntax);
  }
  TMarkdownWriter writer(entry, titles, summary);
  std::stable_sort(node.Objects.begin(), node.Objects.end(),
                   [](const TObject &a, const TObject &b) { return a.Offset < b.Offset; });
  std::size_t nextObject = 0;
  long long at = 0; // characters so far, each object counting as one
  const auto objectsUpTo = [&](long long position) {
    while (nextObject < node.Objects.size() && node.Objects[nextObject].Offset <= position) {
      writer.Object(node.Objects[nextObject++]);
      ++position;
      ++at;
    }
  };
  for (const TSpan &span : node.Spans) {
    std::size_t from = 0;
    while (from < span.Text.size()) {
      objectsUpTo(at);
      // The text up to the next object's place goes at once.
      std::size_t to = from;
      const long long until = nextObject < node.Objects.size()
                                  ? node.Objects[nextObject].Offset
                                  : std::numeric_limits<long long>::max();
      while (to < span.Text.size() && at < until) {
        to += Utf8Length(static_cast<unsigned char>(span.Text[to]));
        ++at;
      }
      to = std::min(to, span.Text.size());
      writer.Text(std::string_view(span.Text).substr(from, to - from), span.Style);
      from = to;
    }
  }
  while (nextObject < node.Objects.size())
    writer.Object(node.Objects[nextObject++]);
  return writer.Finish();
}

void CollectTitles(const std::vector<std::unique_ptr<TNode>> &nodes,
                   std::unordered_map<long long, std::string> &titles) {
  std::vector<const TNode *> stack;
  for (const auto &node : nodes)
    stack.push_back(node.get());
  while (!stack.empty()) {
    const TNode *node = stack.back();
    stack.pop_back();
    titles.emplace(node->Id, node->Name);
    for (const auto &child : node->Children)
      stack.push_back(child.get());
  }
}

TCherryTreeImport EntriesFromNodes(std::vector<std::unique_ptr<TNode>> nodes, int skipped) {
  TCherryTreeImport result;
  result.SkippedCount = skipped;
  std::unordered_map<long long, std::string> titles;
  CollectTitles(nodes, titles);
  // Without recursion: each node with the entry it becomes under.
  std::vector<std::pair<TNode *, TEntryTreeNode *>> stack;
  for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    stack.push_back({it->get(), nullptr});
  while (!stack.empty()) {
    auto [node, parent] = stack.back();
    stack.pop_back();
    auto entry = std::make_unique<TEntryTreeNode>(node->Name);
    entry->Id = NewEntryId();
    entry->Content = NodeBody(*node, *entry, titles, result);
    ++result.EntryCount;
    TEntryTreeNode *added = entry.get();
    if (parent)
      parent->AddChild(std::move(entry));
    else
      result.Entries.push_back(std::move(entry));
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it)
      stack.push_back({it->get(), added});
  }
  // The nodes go without recursion as well.
  std::vector<std::unique_ptr<TNode>> doomed = std::move(nodes);
  while (!doomed.empty()) {
    std::unique_ptr<TNode> node = std::move(doomed.back());
    doomed.pop_back();
    for (auto &child : node->Children)
      doomed.push_back(std::move(child));
  }
  return result;
}

bool StartsWith(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

bool EndsWith(const std::string &name, std::string_view suffix) {
  if (name.size() < suffix.size())
    return false;
  for (std::size_t i = 0; i < suffix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + i])) !=
        suffix[i])
      return false;
  return true;
}

} // namespace

std::string CherryTreeEncryptedText() {
  return "this CherryTree document is protected by a password, and Hushleaf reads only "
         "unencrypted ones; open it in CherryTree, choose File > Save As, pick an unencrypted "
         "type (\"SQLite, Not Protected (.ctb)\" or \"XML, Not Protected (.ctd)\"), and import "
         "that file";
}

TCherryTreeImport CherryTreeFromXml(std::string xml) {
  int skipped = 0;
  auto nodes = NodesFromXml(xml, skipped);
  return EntriesFromNodes(std::move(nodes), skipped);
}

TCherryTreeImport CherryTreeFromSqliteBytes(std::string_view bytes) {
  int skipped = 0;
  auto nodes = NodesFromSqlite(bytes, skipped);
  return EntriesFromNodes(std::move(nodes), skipped);
}

TCherryTreeImport ImportCherryTreeFile(const std::string &fileName) {
  TReadOptions options;
  options.Operation = TFileOperation::Read;
  std::string bytes = ReadWholeFile(fileName, options);
  if (StartsWith(bytes, "7z\xBC\xAF\x27\x1C") || EndsWith(fileName, ".ctx") ||
      EndsWith(fileName, ".ctz"))
    Fail(TCherryTreeFailure::Encrypted, CherryTreeEncryptedText());
  if (StartsWith(bytes, std::string_view("SQLite format 3\0", 16)))
    return CherryTreeFromSqliteBytes(bytes);
  return CherryTreeFromXml(std::move(bytes));
}
