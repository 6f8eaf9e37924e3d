#pragma once
// The user's settings: "settings.properties" in ~/.config/Hushleaf, read once on first use and
// written back whole after every change. Keys: language, theme, recent.files, backup.count,
// backup.max.megabytes, clipboard.clear.seconds, lock.idle.minutes, and the main window's
// window.geometry, window.maximized, window.splitter and window.preview.

#include <string>
#include <utility>
#include <vector>

std::string GetConfigDir();        // $HOME/.config/Hushleaf, created when missing
std::string GetSettingsFileName(); // GetConfigDir() + "/settings.properties"

// Reads the file once per process; creates it with the defaults when missing (which raises the
// platform's file error when it cannot be written); keeps the defaults in memory when unreadable.
void EnsureSettingsLoaded();

std::string GetLanguage(); // "system", "en" or "de"; "system" when absent or empty
void SetLanguage(const std::string &value);

// How many backups a save keeps of the notebook file it replaces; 0 keeps none.
constexpr int DefaultBackupCount = 10;
constexpr int MaxBackupCount = 999;
// The stored count, DefaultBackupCount when absent or not a number, cut to 0 .. MaxBackupCount.
int GetBackupCount();
void SetBackupCount(int count);
// The most the backups of one notebook may take together, in MiB (the newest is kept whatever its
// size); 1024 when absent or not a whole number from 1 to MaxBackupMegabytes.
constexpr int DefaultBackupMegabytes = 1024;
constexpr int MaxBackupMegabytes = 1 << 20;
int GetBackupMegabytes();
void SetBackupMegabytes(int megabytes);
// Seconds after which a password copied by the program leaves the clipboard; 0 keeps it there.
// 20 when absent or not a whole number from 0 to MaxClipboardClearSeconds.
constexpr int DefaultClipboardClearSeconds = 20;
constexpr int MaxClipboardClearSeconds = 3600;
int GetClipboardClearSeconds();
void SetClipboardClearSeconds(int seconds);

// Minutes without input after which the main window locks itself; 0 turns that off. 15 when
// absent or not a whole number from 0 to MaxLockIdleMinutes.
constexpr int DefaultLockIdleMinutes = 15;
constexpr int MaxLockIdleMinutes = 1440;
int GetLockIdleMinutes();
void SetLockIdleMinutes(int minutes);

// The stored recent files that still exist, newest first; rewrites the file when some were dropped
// or resolved. A relative path (stored by an earlier version) comes back as a full path when it
// names a file from the current folder, and is kept unshown otherwise.
std::vector<std::string> GetRecentFiles();
// Puts an existing file at the front as its full canonical path, without duplicates, keeping at
// most 10.
void AddRecentFile(const std::string &fileName);
void ClearRecentFiles();

// Values the windows keep between starts under keys of their own (the main window's place on
// screen): the stored text, or "" when the key is absent.
std::string GetStoredValue(const std::string &key);
// Stores several values with one write of the file; no write when none of them changed.
void SetStoredValues(const std::vector<std::pair<std::string, std::string>> &values);

// Forgets what was loaded, so the next call reads the file again (tests use it between HOMEs).
void ResetSettingsStore();

// ---- The settings text, apart from the store and its file ----

// The lines of a settings text as the store keeps them: split at line feeds, with the carriage
// returns at the end of each line dropped; a final line feed ends the last line, not a new one.
// Lines that are not "key=value" are kept too (and written back unchanged).
std::vector<std::string> ParseSettingsText(const std::string &text);
// The text the store writes: every line followed by a line feed.
std::string SettingsText(const std::vector<std::string> &lines);
// The value of the first line "key=value" whose key is key, ignoring ASCII letter case; empty when
// there is none.
std::string SettingsValue(const std::vector<std::string> &lines, const std::string &key);
// Replaces the value in that first line (its key keeps its spelling), or appends "key=value".
void PutSettingsValue(std::vector<std::string> &lines, const std::string &key,
                      const std::string &value);
// The pieces of a "recent.files" value: split at "|", each trimmed of characters 0 to 32 at its
// ends; empty pieces included. An empty value has one empty piece.
std::vector<std::string> SplitRecentFiles(const std::string &value);
