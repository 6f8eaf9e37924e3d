#include "core/settings/usettings.h"

#include "core/io/ufileio.h"
#include "core/text/uutf8.h"

#include <algorithm>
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

std::string *FindValueLine(std::vector<std::string> &lines, const std::string &key) {
  for (std::string &line : lines)
    if (SameKey(line, key))
      return &line;
  return nullptr;
}

std::string GetValue(const std::string &key) {
  return SettingsValue(Store().Lines, key);
}

void PutValue(const std::string &key, const std::string &value) {
  PutSettingsValue(Store().Lines, key, value);
}

void SetDefaultSettings() {
  PutValue("language", "system");
  PutValue("theme", "System");
}

// Replaces the whole file at once, so a crash or a full disk never leaves a half-written one. A
// settings file kept as a link (dotfile managers do that) stays a link. New files are the user's
// alone: the recent files name private paths.
void SaveSettings() {
  ReplaceFileAtomically(GetSettingsFileName(), SettingsText(Store().Lines));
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

// Absolute, without "." or ".." and with symbolic links resolved: one file is one entry,
// whichever folder the program was started in. The path as given when that fails.
std::string CanonicalFile(const std::string &path) {
  std::error_code error;
  const std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

// The stored list: the files that exist (Shown, as the menu lists them), and relative paths that
// name no file from the current folder (Elsewhere). Those were stored by earlier versions from a
// command line and name a file only from the folder the program was started in then: they are
// kept, and stored as full paths once a start from that folder finds them. Missing files and
// empty pieces are dropped, and the list is stored again when anything was dropped or resolved.
struct TRecentFiles {
  std::vector<std::string> Shown, Elsewhere;
};

TRecentFiles ReadRecentFiles() {
  EnsureSettingsLoaded();
  const std::string stored = GetValue("recent.files");
  TRecentFiles files;
  if (stored.empty())
    return files;
  bool changed = false;
  for (const std::string &piece : SplitRecentFiles(stored)) {
    const bool relative = !piece.empty() && piece.front() != '/';
    if (!piece.empty() && IsExistingFile(piece)) {
      files.Shown.push_back(relative ? CanonicalFile(piece) : piece);
      changed = changed || relative;
    } else if (relative) {
      files.Elsewhere.push_back(piece);
    } else {
      changed = true;
    }
  }
  if (changed) {
    std::vector<std::string> list = files.Shown;
    list.insert(list.end(), files.Elsewhere.begin(), files.Elsewhere.end());
    PutValue("recent.files", JoinRecentFiles(list));
    SaveSettings();
  }
  return files;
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
    store.Lines = ParseSettingsText(text);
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

int GetBackupCount() {
  EnsureSettingsLoaded();
  const std::string value(TrimBlanks(GetValue("backup.count")));
  if (value.empty() || value.size() > 6 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return DefaultBackupCount;
  return std::min(std::stoi(value), MaxBackupCount);
}

void SetBackupCount(int count) {
  EnsureSettingsLoaded();
  PutValue("backup.count", std::to_string(std::clamp(count, 0, MaxBackupCount)));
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
    if (FindValueLine(Store().Lines, key) && GetValue(key) == value)
      continue;
    PutValue(key, value);
    changed = true;
  }
  // Unchanged values cost no write: the main window stores its place at every close.
  if (changed)
    SaveSettings();
}

namespace {

// A stored whole number from 0 to max; fallback for anything else.
int GetNumber(const std::string &key, int fallback, int max) {
  EnsureSettingsLoaded();
  const std::string value(TrimBlanks(GetValue(key)));
  if (value.empty() || value.size() > 9 ||
      value.find_first_not_of("0123456789") != std::string::npos)
    return fallback;
  const int number = std::stoi(value);
  return number <= max ? number : fallback;
}

void SetNumber(const std::string &key, int value) {
  EnsureSettingsLoaded();
  PutValue(key, std::to_string(value));
  SaveSettings();
}

} // namespace

int GetClipboardClearSeconds() {
  return GetNumber("clipboard.clear.seconds", DefaultClipboardClearSeconds,
                   MaxClipboardClearSeconds);
}

void SetClipboardClearSeconds(int seconds) {
  SetNumber("clipboard.clear.seconds", seconds);
}

int GetBackupMegabytes() {
  const int megabytes =
      GetNumber("backup.max.megabytes", DefaultBackupMegabytes, MaxBackupMegabytes);
  return megabytes > 0 ? megabytes : DefaultBackupMegabytes;
}

void SetBackupMegabytes(int megabytes) {
  SetNumber("backup.max.megabytes", std::clamp(megabytes, 1, MaxBackupMegabytes));
}

int GetLockIdleMinutes() {
  return GetNumber("lock.idle.minutes", DefaultLockIdleMinutes, MaxLockIdleMinutes);
}

void SetLockIdleMinutes(int minutes) {
  SetNumber("lock.idle.minutes", minutes);
}

std::vector<std::string> GetRecentFiles() {
  return ReadRecentFiles().Shown;
}

void AddRecentFile(const std::string &fileName) {
  if (!IsExistingFile(fileName))
    return;
  const std::string canonical = CanonicalFile(fileName);
  TRecentFiles current = ReadRecentFiles();
  std::vector<std::string> list{canonical};
  for (const std::string &entry : current.Shown)
    if (entry != canonical)
      list.push_back(entry);
  list.insert(list.end(), current.Elsewhere.begin(), current.Elsewhere.end());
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

std::vector<std::string> ParseSettingsText(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos)
      end = text.size();
    // Every CR at the end goes, not only the one of a CR LF: the file is written with LF alone,
    // so a line read as "de\r" would come back as "de" after the next save.
    std::size_t last = end;
    while (last > from && text[last - 1] == '\r')
      --last;
    lines.push_back(text.substr(from, last - from));
    from = end + 1;
  }
  return lines;
}

std::string SettingsText(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines)
    text.append(line).append(1, '\n');
  return text;
}

std::string SettingsValue(const std::vector<std::string> &lines, const std::string &key) {
  for (const std::string &line : lines)
    if (SameKey(line, key))
      return line.substr(key.size() + 1);
  return {};
}

void PutSettingsValue(std::vector<std::string> &lines, const std::string &key,
                      const std::string &value) {
  if (std::string *line = FindValueLine(lines, key))
    *line = line->substr(0, key.size() + 1) + value;
  else
    lines.push_back(key + "=" + value);
}

std::vector<std::string> SplitRecentFiles(const std::string &value) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = value.find('|', from);
    pieces.emplace_back(TrimBlanks(std::string_view(value).substr(
        from, bar == std::string::npos ? std::string::npos : bar - from)));
    if (bar == std::string::npos)
      return pieces;
    from = bar + 1;
  }
}
