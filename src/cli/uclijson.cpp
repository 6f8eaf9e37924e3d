#include "cli/uclijson.h"

#include "cli/ucli.h"
#include "cli/uclinotebook.h"

#include <memory>
#include <vector>

std::size_t Utf8SequenceLength(const std::string &s, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80)
    return 1;
  std::size_t length;
  unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3;
    if (b0 == 0xE0)
      low = 0xA0; // no overlong forms
    if (b0 == 0xED)
      high = 0x9F; // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4;
    if (b0 == 0xF0)
      low = 0x90;
    if (b0 == 0xF4)
      high = 0x8F; // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (i + length > s.size())
    return 0;
  if (byte(i + 1) < low || byte(i + 1) > high)
    return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
      return 0;
  return length;
}

namespace {

void AppendUtf8(std::string &out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void WriteString(std::string &out, const std::string &text) {
  static const char KHex[] = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8SequenceLength(text, i);
      if (length == 0) {
        out += "\xEF\xBF\xBD";
        ++i;
      } else {
        out.append(text, i, length);
        i += length;
      }
      continue;
    }
    switch (c) {
    case '"':
      out += "\\\"";
      break;
    case '\\':
      out += "\\\\";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\b':
      out += "\\b";
      break;
    case '\f':
      out += "\\f";
      break;
    default:
      if (c < 0x20) {
        out += "\\u00";
        out += KHex[c >> 4];
        out += KHex[c & 15];
      } else {
        out += static_cast<char>(c);
      }
    }
    ++i;
  }
  out += '"';
}

void WriteEntry(std::string &out, const TEntryTreeNode &entry, int depth) {
  const std::string pad(static_cast<std::size_t>(depth) * 2, ' ');
  out += pad + "{\n" + pad + "  \"title\": ";
  WriteString(out, entry.Title);
  out += ",\n" + pad + "  \"content\": ";
  WriteString(out, entry.Content);
  out += ",\n" + pad + "  \"children\": [";
  if (entry.ChildCount() > 0) {
    out += '\n';
    for (int i = 0; i < entry.ChildCount(); ++i) {
      WriteEntry(out, *entry.GetChild(i), depth + 2);
      out += i + 1 < entry.ChildCount() ? ",\n" : "\n";
    }
    out += pad + "  ";
  }
  out += "]\n" + pad + "}";
}

struct TJsonValue {
  enum TKind { Null, Bool, Number, String, Array, Object } Kind = Null;
  std::string Text; // string value, or the number's text
  std::vector<TJsonValue> Items;
  // Object members as two lists: a std::pair cannot hold the still incomplete TJsonValue.
  std::vector<std::string> MemberNames;
  std::vector<TJsonValue> MemberValues;
};

// An entry takes two levels (its object and its children's array): as deep as the commands go,
// and shallow enough that the recursive parser cannot run out of stack on hostile input.
constexpr int KMaxDepth = 2 * KMaxEntryDepth + 1;

class TJsonParser {
public:
  explicit TJsonParser(const std::string &text) : FText(text) {}

  TJsonValue ParseDocument() {
    if (FText.compare(0, 3, "\xEF\xBB\xBF") == 0)
      FPos = 3;
    TJsonValue value = ParseValue(0);
    SkipSpace();
    if (FPos != FText.size())
      Fail("unexpected text after the end");
    return value;
  }

private:
  [[noreturn]] void Fail(const std::string &what) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < FPos && i < FText.size(); ++i) {
      if (FText[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    throw ECliError(CliExitData, "malformed JSON at line " + std::to_string(line) + ", column " +
                                     std::to_string(column) + ": " + what);
  }

  void SkipSpace() {
    while (FPos < FText.size() && (FText[FPos] == ' ' || FText[FPos] == '\t' ||
                                   FText[FPos] == '\n' || FText[FPos] == '\r'))
      ++FPos;
  }

  bool Eat(char c) {
    SkipSpace();
    if (FPos < FText.size() && FText[FPos] == c) {
      ++FPos;
      return true;
    }
    return false;
  }

  void Expect(char c) {
    if (!Eat(c))
      Fail(std::string("expected '") + c + "'");
  }

  bool EatWord(const char *word) {
    const std::string w(word);
    if (FText.compare(FPos, w.size(), w) != 0)
      return false;
    FPos += w.size();
    return true;
  }

  TJsonValue ParseValue(int depth) {
    if (depth > KMaxDepth)
      Fail("nested too deeply");
    SkipSpace();
    if (FPos >= FText.size())
      Fail("unexpected end of text");
    TJsonValue value;
    const char c = FText[FPos];
    if (c == '{') {
      ++FPos;
      value.Kind = TJsonValue::Object;
      if (Eat('}'))
        return value;
      do {
        SkipSpace();
        if (FPos >= FText.size() || FText[FPos] != '"')
          Fail("expected a member name");
        std::string name = ParseString();
        Expect(':');
        value.MemberNames.push_back(std::move(name));
        value.MemberValues.push_back(ParseValue(depth + 1));
      } while (Eat(','));
      Expect('}');
    } else if (c == '[') {
      ++FPos;
      value.Kind = TJsonValue::Array;
      if (Eat(']'))
        return value;
      do
        value.Items.push_back(ParseValue(depth + 1));
      while (Eat(','));
      Expect(']');
    } else if (c == '"') {
      value.Kind = TJsonValue::String;
      value.Text = ParseString();
    } else if (EatWord("true") || EatWord("false")) {
      value.Kind = TJsonValue::Bool;
    } else if (EatWord("null")) {
      value.Kind = TJsonValue::Null;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      value.Kind = TJsonValue::Number;
      value.Text = ParseNumber();
    } else {
      Fail("unexpected character");
    }
    return value;
  }

  std::string ParseNumber() {
    const std::size_t start = FPos;
    auto digits = [&] {
      const std::size_t from = FPos;
      while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9')
        ++FPos;
      if (FPos == from)
        Fail("malformed number");
    };
    if (FText[FPos] == '-')
      ++FPos;
    if (FPos < FText.size() && FText[FPos] == '0')
      ++FPos;
    else
      digits();
    if (FPos < FText.size() && FText[FPos] == '.') {
      ++FPos;
      digits();
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      ++FPos;
      if (FPos < FText.size() && (FText[FPos] == '+' || FText[FPos] == '-'))
        ++FPos;
      digits();
    }
    return FText.substr(start, FPos - start);
  }

  unsigned ParseHex4() {
    if (FPos + 4 > FText.size())
      Fail("short \\u escape");
    unsigned value = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = FText[FPos++];
      value <<= 4;
      if (h >= '0' && h <= '9')
        value |= static_cast<unsigned>(h - '0');
      else if (h >= 'a' && h <= 'f')
        value |= static_cast<unsigned>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        value |= static_cast<unsigned>(h - 'A' + 10);
      else
        Fail("bad \\u escape");
    }
    return value;
  }

  std::string ParseString() {
    ++FPos; // the opening quote
    std::string out;
    for (;;) {
      if (FPos >= FText.size())
        Fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(FText[FPos]);
      if (c == '"') {
        ++FPos;
        return out;
      }
      if (c < 0x20)
        Fail("control character in a string");
      if (c >= 0x80) {
        const std::size_t length = Utf8SequenceLength(FText, FPos);
        if (length == 0)
          Fail("invalid UTF-8");
        out.append(FText, FPos, length);
        FPos += length;
        continue;
      }
      ++FPos;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (FPos >= FText.size())
        Fail("unterminated string");
      const char e = FText[FPos++];
      switch (e) {
      case '"':
        out += '"';
        break;
      case '\\':
        out += '\\';
        break;
      case '/':
        out += '/';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned cp = ParseHex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF)
          Fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (!EatWord("\\u"))
            Fail("lone high surrogate");
          const unsigned low = ParseHex4();
          if (low < 0xDC00 || low > 0xDFFF)
            Fail("lone high surrogate");
          cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(out, cp);
        break;
      }
      default:
        Fail("unknown escape");
      }
    }
  }

  const std::string &FText;
  std::size_t FPos = 0;
};

[[noreturn]] void Shape(const std::string &what) {
  throw ECliError(CliExitData, "JSON is not a notebook: " + what);
}

const TJsonValue *Member(const TJsonValue &object, const char *name) {
  const TJsonValue *found = nullptr;
  for (std::size_t i = 0; i < object.MemberNames.size(); ++i)
    if (object.MemberNames[i] == name)
      found = &object.MemberValues[i]; // the last of equal names wins
  return found;
}

void FillEntry(const TJsonValue &object, TEntryTreeNode &entry) {
  if (object.Kind != TJsonValue::Object)
    Shape("an entry is not an object");
  const TJsonValue *title = Member(object, "title");
  if (!title || title->Kind != TJsonValue::String)
    Shape("an entry without a \"title\" string");
  entry.Title = title->Text;
  if (const TJsonValue *content = Member(object, "content")) {
    if (content->Kind != TJsonValue::String)
      Shape("\"content\" of \"" + entry.Title + "\" is not a string");
    entry.Content = content->Text;
  }
  if (const TJsonValue *children = Member(object, "children")) {
    if (children->Kind != TJsonValue::Array)
      Shape("\"children\" of \"" + entry.Title + "\" is not an array");
    for (const TJsonValue &item : children->Items) {
      FillEntry(item, *entry.AddChild(std::make_unique<TEntryTreeNode>(std::string())));
    }
  }
}

} // namespace

std::string TreeToJson(const TEntryTreeNode &root) {
  std::string out;
  WriteEntry(out, root, 0);
  out += '\n';
  return out;
}

void JsonToTree(const std::string &text, TEntryTreeNode &root) {
  const TJsonValue document = TJsonParser(text).ParseDocument();
  FillEntry(document, root);
}
