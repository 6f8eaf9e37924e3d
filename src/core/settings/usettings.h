#pragma once
// The user's settings: "settings.properties" in ~/.config/Hushleaf, read once on first use and
// written back whole after every change. Keys: language, theme, recent.files, and the main
// window's window.geometry, window.maximized, window.splitter and window.preview.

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

// The stored recent files that still exist, newest first; rewrites the file when some were dropped.
std::vector<std::string> GetRecentFiles();
// Puts an existing file at the front, without duplicates, keeping at most 10.
void AddRecentFile(const std::string &fileName);
void ClearRecentFiles();

// Values the windows keep between starts under keys of their own (the main window's place on
// screen): the stored text, or "" when the key is absent.
std::string GetStoredValue(const std::string &key);
// Stores several values with one write of the file; no write when none of them changed.
void SetStoredValues(const std::vector<std::pair<std::string, std::string>> &values);

// Forgets what was loaded, so the next call reads the file again (tests use it between HOMEs).
void ResetSettingsStore();
