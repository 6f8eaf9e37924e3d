#include "core/settings/usettings.h"

#include "core/io/ufileio.h"
#include "core/text/uutf8.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace {

constexpr std::size_t MaxRecentFiles = 10;

struct TSettingsStore {
  std::vector<std::string> Lines; // each "key=value", or any other line carried along unchanged
  bool Loaded = false;
};

TSettingsStore &Store() {
  static TSettingsStore store;
  return store;
}

bool SameKey(const std::string &line, const std::string &key) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos || eq != key.size())
    return false;
  for (std::size_t i = 0; i < eq; ++i) {
    char a = line[i], b = key[i];
    if (a >= 'A' && a <= 'Z')
      a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z')
      b = static_cast<char>(b - 'A' + 'a');
    if (a != b)
      return false;
  }
  return true;
}

std::string *FindValueLine(const std::string &key) {
  for (std::string &line : Store().Lines)
    if (SameKey(line, key))
      return &line;
  return nullptr;
}

std::string GetValue(const std::string &key) {
  const std::string *line = FindValueLine(key);
  return line ? line->substr(line->find('=') + 1) : std::string();
}

void PutValue(const std::string &key, const std::string &value) {
  if (std::string *line = FindValueLine(key))
    *line = line->substr(0, line->find('=') + 1) + value;
  else
    Store().Lines.push_back(key + "=" + value);
}

void SetDefaultSettings() {
  PutValue("language", "system");
  PutValue("theme", "System");
}

// Replaces the whole file at once, so a crash or a full disk never leaves a half-written one. A
// settings file kept as a link (dotfile managers do that) stays a link. New files are the user's
// alone: the recent files name private paths.
void SaveSettings() {
  std::string text;
  for (const std::string &line : Store().Lines)
    text += line + "\n";
  ReplaceFileAtomically(GetSettingsFileName(), text);
}

bool IsExistingFile(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string JoinRecentFiles(const std::vector<std::string> &files) {
  std::string joined;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i > 0)
      joined += '|';
    joined += files[i];
  }
  return joined;
}

} // namespace

std::string GetConfigDir() {
  const char *home = std::getenv("HOME");
  std::string dir = std::string(home ? home : "") + "/.config";
  if (dir.back() != '/')
    dir += '/';
  dir += "Hushleaf";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec); // a failure shows up at the write that follows
  return dir;
}

std::string GetSettingsFileName() {
  std::string dir = GetConfigDir();
  if (dir.back() != '/')
    dir += '/';
  return dir + "settings.properties";
}

void EnsureSettingsLoaded() {
  TSettingsStore &store = Store();
  if (store.Loaded)
    return;
  store.Loaded = true; // set first: a failed load is never retried in this process
  const std::string fileName = GetSettingsFileName();
  std::error_code ec;
  if (std::filesystem::exists(fileName, ec)) {
    std::string text;
    try {
      text = ReadWholeFile(fileName);
    } catch (const EFileError &) {
      store.Lines.clear();
      SetDefaultSettings();
      return;
    }
    std::size_t from = 0;
    while (from < text.size()) {
      std::size_t end = text.find('\n', from);
      if (end == std::string::npos)
        end = text.size();
      std::string line = text.substr(from, end - from);
      if (!line.empty() && line.back() == '\r')
        line.pop_back();
      store.Lines.push_back(line);
      from = end + 1;
    }
    return;
  }
  SetDefaultSettings();
  SaveSettings();
}

std::string GetLanguage() {
  EnsureSettingsLoaded();
  const std::string value = GetValue("language");
  return value.empty() ? "system" : value;
}

void SetLanguage(const std::string &value) {
  EnsureSettingsLoaded();
  PutValue("language", value);
  SaveSettings();
}

std::string GetStoredValue(const std::string &key) {
  EnsureSettingsLoaded();
  return GetValue(key);
}

void SetStoredValues(const std::vector<std::pair<std::string, std::string>> &values) {
  EnsureSettingsLoaded();
  bool changed = false;
  for (const auto &[key, value] : values) {
    if (FindValueLine(key) && GetValue(key) == value)
      continue;
    PutValue(key, value);
    changed = true;
  }
  // Unchanged values cost no write: the main window stores its place at every close.
  if (changed)
    SaveSettings();
}

std::vector<std::string> GetRecentFiles() {
  EnsureSettingsLoaded();
  const std::string stored = GetValue("recent.files");
  std::vector<std::string> result;
  if (stored.empty())
    return result;
  std::size_t pieces = 0, from = 0;
  while (true) {
    const std::size_t bar = stored.find('|', from);
    const std::string piece(TrimBlanks(std::string_view(stored).substr(
        from, bar == std::string::npos ? std::string::npos : bar - from)));
    ++pieces;
    if (!piece.empty() && IsExistingFile(piece))
      result.push_back(piece);
    if (bar == std::string::npos)
      break;
    from = bar + 1;
  }
  if (result.size() < pieces) {
    PutValue("recent.files", JoinRecentFiles(result));
    SaveSettings();
  }
  return result;
}

void AddRecentFile(const std::string &fileName) {
  if (!IsExistingFile(fileName))
    return;
  std::vector<std::string> list{fileName};
  for (const std::string &entry : GetRecentFiles())
    if (entry != fileName)
      list.push_back(entry);
  if (list.size() > MaxRecentFiles)
    list.resize(MaxRecentFiles);
  PutValue("recent.files", JoinRecentFiles(list));
  SaveSettings();
}

void ClearRecentFiles() {
  EnsureSettingsLoaded();
  PutValue("recent.files", "");
  SaveSettings();
}

void ResetSettingsStore() {
  Store().Lines.clear();
  Store().Loaded = false;
}
