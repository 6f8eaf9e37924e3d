#pragma once
// A small command-line parser: long options ("--name value" or "--name=value"), flags, and
// positional arguments in any order; "--" ends the options, a lone "-" is positional.

#include <map>
#include <optional>
#include <string>
#include <vector>

// What an option's value names; shell completion offers files, folders or nothing to match.
enum class TCliValue { None, File, Folder, Number, Text };

struct TCliOption {
  std::string Name;                  // without the leading "--"
  TCliValue Value = TCliValue::None; // None: a flag
  bool TakesValue() const { return Value != TCliValue::None; }
};

class TCliArgs {
public:
  // Raises ECliError (usage) for an unknown option or a missing value. "--help" is always known.
  TCliArgs(const std::vector<std::string> &args, const std::vector<TCliOption> &options);

  bool Help() const { return Has("help"); }
  bool Has(const std::string &name) const { return FValues.count(name) > 0; }
  std::optional<std::string> Value(const std::string &name) const;
  const std::vector<std::string> &Positionals() const { return FPositionals; }

  // Raises a usage error unless the number of positionals lies in min .. max.
  void ExpectPositionals(std::size_t min, std::size_t max, const std::string &usage) const;

private:
  std::map<std::string, std::string> FValues; // flags hold an empty value
  std::vector<std::string> FPositionals;
};

// A usage error that points at the command's --help.
[[noreturn]] void ThrowUsage(const std::string &message);
