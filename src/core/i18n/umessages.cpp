/*
 * Keeps one process-wide table of message texts, filled from properties files, and looks texts up
 * by key for display. A load clears the table, reads the base file and then, for German, a second
 * file over it, so a key absent there keeps its base text. Each file is cut into lines, and their
 * keys and unescaped values go into the table. The translating functions read that same table and
 * put the caller's values into numbered placeholders. The first call that needs the table builds
 * it.
 */
#include "core/i18n/umessages.h"

#include "core/io/ufileio.h"
#include "core/text/uhexdigit.h"
#include "core/text/uutf8.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

// Changes A to Z only, so UTF-8 bytes pass through untouched and the locale has no influence.
std::string LowerAscii(const std::string &s) {
  std::string r = s;
  for (char &c : r)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return r;
}

// Resolves the running executable's own link, so the result does not depend on the working
// directory. It ends in a slash because callers append to it directly.
std::string ProgramDir() {
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec)
    return "./";
  std::string dir = exe.parent_path().string();
  if (dir.empty() || dir.back() != '/')
    dir += '/';
  return dir;
}

// The process-wide catalogue. It is built on first use and starts with the base texts.
struct TCatalogue {
  TMessageList Messages;
  std::string Dir;
  TCatalogue() : Dir(ProgramDir() + "lang/") { Load(Dir, "en"); }

  // Any code but "de" gives the base texts alone. Dir is not changed here, so LangDir() still
  // names the program's folder after a load from elsewhere.
  void Load(const std::string &dir, const std::string &code) {
    Messages.Clear();
    ReadIfPresent(dir + "Messages.properties");
    if (code == "de")
      ReadIfPresent(dir + "Messages_de.properties");
  }

  void ReadIfPresent(const std::string &fileName) {
    std::error_code ec;
    if (!std::filesystem::exists(fileName, ec))
      return;
    try {
      ParsePropertiesFile(fileName, Messages);
    } catch (const std::exception &) {
      // An unreadable catalogue leaves the texts read so far; missing keys show as "!key!".
    }
  }
};

TCatalogue &Catalogue() {
  static TCatalogue catalogue;
  return catalogue;
}

} // namespace

// FIndex maps the lowercased key to a position in FEntries. A repeated key, in whatever case,
// replaces the value but keeps its place and first spelling.
void TMessageList::Put(const std::string &key, const std::string &value) {
  const std::string lower = LowerAscii(key);
  auto it = FIndex.find(lower);
  if (it != FIndex.end()) {
    FEntries[it->second].second = value;
    return;
  }
  FIndex.emplace(lower, FEntries.size());
  FEntries.emplace_back(key, value);
}

// The pointer leads into FEntries, so it must not be kept across a Clear or a reload.
const std::string *TMessageList::Find(const std::string &key) const {
  auto it = FIndex.find(LowerAscii(key));
  return it == FIndex.end() ? nullptr : &FEntries[it->second].second;
}

void TMessageList::Clear() {
  FEntries.clear();
  FIndex.clear();
}

const std::string &LangDir() {
  return Catalogue().Dir;
}

void LoadLanguage(const std::string &code) {
  Catalogue().Load(Catalogue().Dir, code);
}

void LoadLanguageFrom(const std::string &langDir, const std::string &code) {
  Catalogue().Load(langDir, code);
}

std::string Translate(const std::string &key) {
  if (const std::string *value = Catalogue().Messages.Find(key))
    return *value;
  std::string marked;
  marked.reserve(key.size() + 2);
  marked.append(1, '!').append(key).append(1, '!');
  return marked;
}

std::string TranslateFmt(const std::string &key, const std::vector<std::string> &values) {
  return FillPlaceholders(Translate(key), values);
}

const char *PluralCategory(long long count) {
  // English and German: the singular for exactly one, the plural for everything else (0 too).
  // A language with more forms (Polish, Russian) would choose here by language.
  return count == 1 ? "one" : "other";
}

// The count only picks the form: 1 looks up "key[one]", falling back to "key[other]". To appear in
// the text it must also be among the values.
std::string TranslatePlural(const std::string &key, long long count,
                            const std::vector<std::string> &values) {
  std::string form = key;
  form.append(1, '[').append(PluralCategory(count)).append(1, ']');
  if (!Catalogue().Messages.Find(form))
    form = key + "[other]";
  return FillPlaceholders(Translate(form), values);
}

// One pass per value: "{0} of {1}" with 3 and 7 becomes "3 of {1}", then "3 of 7". A placeholder
// without a value stays as written.
std::string FillPlaceholders(std::string text, const std::vector<std::string> &values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string placeholder(1, '{');
    placeholder.append(std::to_string(i)).append(1, '}');
    std::string result;
    std::size_t from = 0, at;
    while ((at = text.find(placeholder, from)) != std::string::npos) {
      result.append(text, from, at - from);
      result += values[i];
      from = at + placeholder.size();
    }
    result.append(text, from, std::string::npos);
    text = std::move(result);
  }
  return text;
}

std::string UnescapeValue(const std::string &raw) {
  std::string out;
  out.reserve(raw.size());
  std::size_t i = 0;
  while (i < raw.size()) {
    const char c = raw[i];
    // A backslash at the very end has nothing to escape and is kept.
    if (c != '\\' || i + 1 == raw.size()) {
      out += c;
      ++i;
      continue;
    }
    const char e = raw[i + 1];
    i += 2;
    switch (e) {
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
      // Up to four hex digits; anything else makes the escape invalid, and only "\u" is dropped.
      const std::size_t n = std::min<std::size_t>(4, raw.size() - i);
      unsigned cp = 0;
      bool valid = n > 0;
      for (std::size_t k = 0; k < n && valid; ++k) {
        const int d = HexDigit(raw[i + k]);
        if (d < 0)
          valid = false;
        else
          cp = cp * 16 + static_cast<unsigned>(d);
      }
      if (valid) {
        AppendCodePoint(out, cp);
        i += n;
      }
      break;
    }
    default:
      out += e;
      break; // covers \\ \: \= and any other character
    }
  }
  return out;
}

void ParsePropertiesText(const std::string &text, TMessageList &list) {
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos)
      end = text.size();
    const std::string_view line = TrimBlanks(std::string_view(text).substr(from, end - from));
    from = end + 1;
    if (line.empty() || line[0] == '#' || line[0] == '!')
      continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
      continue;
    // Trimming comes before unescaping, so a line feed written as "\n" at the end of a value
    // survives. Only the first "=" splits: "a=b=c" gives "b=c".
    list.Put(std::string(TrimBlanks(line.substr(0, eq))),
             UnescapeValue(std::string(TrimBlanks(line.substr(eq + 1)))));
  }
}

void ParsePropertiesFile(const std::string &fileName, TMessageList &list) {
  std::string text = ReadWholeFile(fileName);
  // A byte-order mark written by some editors is not part of the first key.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
    text.erase(0, 3);
  ParsePropertiesText(text, list);
}
