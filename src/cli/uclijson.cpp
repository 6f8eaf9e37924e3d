#include "cli/uclijson.h"

#include "cli/ucli.h"
#include "cli/uclinotebook.h"
#include "core/crypto/ucryptolayers.h"
#include "core/notebook/uattachment.h"
#include "core/text/uutf8.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <vector>

namespace {

using TJson = nlohmann::ordered_json; // members in the order written: title, content, children, id

// Recursive: the commands check the depth (at most KMaxEntryDepth) before they write.
TJson EntryJson(const TEntryTreeNode &entry) {
  TJson children = TJson::array();
  for (int i = 0; i < entry.ChildCount(); ++i)
    children.push_back(EntryJson(*entry.GetChild(i)));
  // JSON text must be UTF-8: ill-formed bytes become U+FFFD, as everywhere else.
  TJson object{{"title", ValidUtf8(entry.Title)},
               {"content", ValidUtf8(entry.Content)},
               {"children", std::move(children)}};
  if (!entry.Attachments.empty()) {
    TJson attachments = TJson::array();
    for (const TAttachment &attachment : entry.Attachments)
      attachments.push_back({{"name", ValidUtf8(attachment.Name)},
                             {"type", ValidUtf8(attachment.MediaType)},
                             {"data", Base64Encode(attachment.Data)}});
    object["attachments"] = std::move(attachments);
  }
  if (HasEntryId(entry.Id)) // the root has none
    object["id"] = EntryIdToHex(entry.Id);
  return object;
}

// Whether text is Base64 as a writer makes it: the alphabet, then at most two "=".
bool IsBase64(const std::string &text) {
  std::size_t end = text.size();
  for (int pad = 0; pad < 2 && end > 0 && text[end - 1] == '='; ++pad)
    --end;
  if (text.size() % 4 != 0)
    return false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = text[i];
    const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '+' || c == '/';
    if (!alphabet)
      return false;
  }
  return true;
}

[[noreturn]] void Shape(const std::string &what) {
  throw ECliError(CliExitData, "JSON is not a notebook: " + what);
}

// An entry takes two levels (its object and its children's array): as deep as the commands go.
constexpr std::size_t KMaxDepth = 2 * KMaxEntryDepth + 1;

// Builds the tree while the parser reads, so nothing but the tree is kept, and refuses what does
// not fit it: a key given twice in one object, a member of the wrong type, an entry without a
// title. Members other than title, content, children and id are read (and must be JSON) but
// unused.
class TNotebookSax : public nlohmann::json_sax<TJson> {
public:
  explicit TNotebookSax(TEntryTreeNode &root) : FRoot(root) {}

  bool null() override { return Scalar("null"); }
  bool boolean(bool) override { return Scalar("a boolean"); }
  bool number_integer(number_integer_t) override { return Scalar("a number"); }
  bool number_unsigned(number_unsigned_t) override { return Scalar("a number"); }
  bool number_float(number_float_t, const string_t &) override { return Scalar("a number"); }
  bool binary(binary_t &) override { return Scalar("binary data"); }

  bool string(string_t &value) override {
    if (FStack.empty() || FStack.back().Kind == TFrame::Children)
      Shape("an entry is not an object");
    TFrame &top = FStack.back();
    if (top.Kind == TFrame::Attachments)
      Shape("an attachment is not an object");
    if (top.Kind == TFrame::Attachment) {
      if (FKey == "name")
        FAttachment.Name = std::move(value);
      else if (FKey == "type")
        FAttachment.MediaType = std::move(value);
      else if (FKey == "data")
        FData = std::move(value);
      top.HasTitle = top.HasTitle || FKey == "data";
      FHasName = FHasName || FKey == "name";
    }
    if (top.Kind == TFrame::Entry) {
      if (FKey == "title") {
        top.Node->Title = std::move(value);
        top.HasTitle = true;
      } else if (FKey == "content") {
        top.Node->Content = std::move(value);
      } else if (FKey == "id" && top.Node != &FRoot) {
        top.Node->Id = EntryIdFromHex(value); // not an identifier: the entry gets a new one
      } else if (FKey == "children" || FKey == "attachments") {
        WrongType(FKey, "an array");
      }
    }
    return true;
  }

  bool start_object(std::size_t) override {
    TEntryTreeNode *entry = nullptr;
    if (FStack.empty()) {
      entry = &FRoot;
    } else if (FStack.back().Kind == TFrame::Children) {
      entry = FStack.back().Node->AddChild(std::make_unique<TEntryTreeNode>(std::string()));
    } else if (FStack.back().Kind == TFrame::Attachments) {
      FAttachment = TAttachment();
      FData.clear();
      FHasName = false;
      Push(TFrame::Attachment, FStack.back().Node);
      return true;
    } else if (FStack.back().Kind == TFrame::Entry) {
      CheckNotEntryMember("an object");
    } else if (FStack.back().Kind == TFrame::Attachment) {
      CheckNotAttachmentMember("an object");
    }
    Push(entry ? TFrame::Entry : TFrame::Ignored, entry);
    return true;
  }

  bool key(string_t &name) override {
    if (!FStack.back().Keys.insert(name).second)
      Shape("\"" + name + "\" appears twice in " + Where(FStack.back()));
    FKey = name;
    return true;
  }

  bool end_object() override {
    if (FStack.back().Kind == TFrame::Entry && !FStack.back().HasTitle)
      Shape("an entry without a \"title\" string" + Under(FStack.back().Node));
    if (FStack.back().Kind == TFrame::Attachment)
      AddAttachment(*FStack.back().Node);
    FStack.pop_back();
    return true;
  }

  bool start_array(std::size_t) override {
    if (FStack.empty() || FStack.back().Kind == TFrame::Children)
      Shape("an entry is not an object");
    TEntryTreeNode *entry = FStack.back().Node;
    if (FStack.back().Kind == TFrame::Entry && FKey == "children") {
      Push(TFrame::Children, entry);
      return true;
    }
    if (FStack.back().Kind == TFrame::Entry && FKey == "attachments") {
      Push(TFrame::Attachments, entry);
      return true;
    }
    if (FStack.back().Kind == TFrame::Attachments)
      Shape("an attachment is not an object");
    if (FStack.back().Kind == TFrame::Entry)
      CheckNotEntryMember("an array");
    if (FStack.back().Kind == TFrame::Attachment)
      CheckNotAttachmentMember("an array");
    Push(TFrame::Ignored, nullptr);
    return true;
  }

  bool end_array() override {
    FStack.pop_back();
    return true;
  }

  bool parse_error(std::size_t, const std::string &,
                   const nlohmann::detail::exception &error) override {
    // The library's text reads "[json.exception.parse_error.101] parse error at line 1, column 11:
    // syntax error ..."; keep the place and the reason.
    std::string text = error.what();
    const std::size_t at = text.find(" at line ");
    text = at == std::string::npos ? text : text.substr(at + 1);
    throw ECliError(CliExitData, "malformed JSON " + text);
  }

private:
  struct TFrame {
    enum TKind { Entry, Children, Attachments, Attachment, Ignored } Kind;
    TEntryTreeNode *Node; // the entry, or the owner of the children or attachments
    std::set<std::string> Keys;
    bool HasTitle = false; // for an attachment: has its data
  };

  void Push(TFrame::TKind kind, TEntryTreeNode *entry) {
    if (FStack.size() > KMaxDepth)
      throw ECliError(CliExitData, "malformed JSON: nested too deeply");
    FStack.push_back({kind, entry, {}, false});
  }

  bool Scalar(const char *what) {
    if (FStack.empty() || FStack.back().Kind == TFrame::Children)
      Shape("an entry is not an object");
    if (FStack.back().Kind == TFrame::Attachments)
      Shape("an attachment is not an object");
    if (FStack.back().Kind == TFrame::Entry)
      CheckNotEntryMember(what);
    if (FStack.back().Kind == TFrame::Attachment)
      CheckNotAttachmentMember(what);
    return true;
  }

  void CheckNotAttachmentMember(const char *what) {
    if (FKey == "name" || FKey == "type" || FKey == "data")
      Shape("\"" + FKey + "\" of an attachment of " + Where(FStack[FStack.size() - 3]) + " is " +
            what + ", not a string");
  }

  // The attachment object just read, checked, joins entry.
  void AddAttachment(TEntryTreeNode &entry) {
    const std::string where = " of " + Where(FStack[FStack.size() - 3]);
    if (!FHasName || !FStack.back().HasTitle)
      Shape("an attachment" + where + " without a \"name\" and \"data\" string");
    if (!IsBase64(FData))
      Shape("the \"data\" of the attachment \"" + FAttachment.Name + "\"" + where +
            " is not Base64");
    FAttachment.Name = UniqueAttachmentName(entry, CleanAttachmentName(FAttachment.Name));
    if (FAttachment.MediaType.empty())
      FAttachment.MediaType = MediaTypeForName(FAttachment.Name);
    FAttachment.Data = Base64Decode(FData);
    entry.Attachments.push_back(std::move(FAttachment));
    FAttachment = TAttachment();
  }

  // A value of the kind what for the current key of an entry: wrong for the members we read.
  void CheckNotEntryMember(const char *what) {
    if (FKey == "title" || FKey == "content")
      WrongType(FKey, "a string", what);
    if (FKey == "children" || FKey == "attachments")
      WrongType(FKey, "an array", what);
  }

  [[noreturn]] void WrongType(const std::string &key, const char *expected,
                              const char *found = "a string") {
    Shape("\"" + key + "\" of " + Where(FStack.back()) + " is " + found + ", not " + expected);
  }

  // The entry an object stands for, as a reader finds it in the file.
  static std::string Where(const TFrame &frame) {
    if (frame.Kind != TFrame::Entry)
      return "an object";
    if (frame.HasTitle)
      return "the entry \"" + frame.Node->Title + "\"";
    return "an entry" + Under(frame.Node);
  }

  static std::string Under(const TEntryTreeNode *entry) {
    const TEntryTreeNode *parent = entry->Parent();
    return parent ? " under \"" + parent->Title + "\"" : " at the top";
  }

  TEntryTreeNode &FRoot;
  std::vector<TFrame> FStack;
  std::string FKey;        // the key of the member being read
  TAttachment FAttachment; // the attachment being read
  std::string FData;       // its Base64
  bool FHasName = false;
};

} // namespace

std::string TreeToJson(const TEntryTreeNode &root) {
  return EntryJson(root).dump(2) + "\n";
}

void JsonToTree(const std::string &text, TEntryTreeNode &root) {
  TNotebookSax sax(root);
  TJson::sax_parse(text, &sax);
  GiveMissingEntryIds(root);
}
