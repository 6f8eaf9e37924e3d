#pragma once
// The message catalogue: every interface text is looked up by a dotted key in the properties files
// of the folder "lang" beside the program file ("Messages.properties", and the German overlay
// "Messages_de.properties" for the code "de").

#include <cstddef>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// Ordered key/value entries, at most one per key; keys are found without regard to letter case.
class TMessageList {
public:
  // Replaces the value of an existing key (the entry keeps its place) or appends a new entry.
  void Put(const std::string &key, const std::string &value);
  // The value for key, or nullptr when there is none.
  const std::string *Find(const std::string &key) const;
  void Clear();
  std::size_t Count() const { return FEntries.size(); }
  const std::pair<std::string, std::string> &Entry(std::size_t index) const {
    return FEntries[index];
  }

private:
  std::vector<std::pair<std::string, std::string>> FEntries;
  std::unordered_map<std::string, std::size_t> FIndex; // lower-cased key -> position
};

// The program's folder (from its real path) followed by "lang/".
const std::string &LangDir();

// Empties the catalogue, reads the base file, then the German overlay when code is exactly "de".
// Never raises: missing or unreadable files are skipped.
void LoadLanguage(const std::string &code);
// The same from another folder (with a trailing "/"); for tests and tools.
void LoadLanguageFrom(const std::string &langDir, const std::string &code);

// The text for key, or "!key!" when the catalogue has none.
std::string Translate(const std::string &key);
// Translate, then every "{i}" replaced by values[i], for i from 0 up.
std::string TranslateFmt(const std::string &key, const std::vector<std::string> &values);
// A counted text: the form of key for count in the interface language, "key[one]" or
// "key[other]" (English and German tell only these two apart), filled in as TranslateFmt does.
// values holds the count's text where the sentence shows it.
std::string TranslatePlural(const std::string &key, long long count,
                            const std::vector<std::string> &values);
// The plural form a count takes in the catalogue's languages ("one" or "other").
const char *PluralCategory(long long count);
// The same for a text at hand (a pattern the caller took from the catalogue earlier).
std::string FillPlaceholders(std::string text, const std::vector<std::string> &values);

// Reads one properties file into list; raises std::system_error when it cannot be read.
void ParsePropertiesFile(const std::string &fileName, TMessageList &list);
// The escapes of a value: \n \r \t \\ \: \= \uXXXX, any other \c gives c.
std::string UnescapeValue(const std::string &raw);
// Parses the lines of a properties text into list (the part of ParsePropertiesFile after reading).
void ParsePropertiesText(const std::string &text, TMessageList &list);
