/*
 * Splits a command's arguments into named option values and positionals, working in one pass
 * inside the constructor. The caller supplies the options it accepts; a breach of the syntax is
 * thrown as a usage error, so an object that exists holds a valid parse. Handlers then query it
 * and check the number of positionals themselves, since the constructor does not limit them.
 */
#include "cli/ucliargs.h"

#include "cli/ucli.h"

void ThrowUsage(const std::string &message) {
  throw ECliError(CliExitUsage, message);
}

TCliArgs::TCliArgs(const std::vector<std::string> &args, const std::vector<TCliOption> &options) {
  auto find = [&](const std::string &name) -> const TCliOption * {
    if (name == "help") {
      static const TCliOption help{"help"};
      return &help;
    }
    for (const auto &option : options)
      if (option.Name == name)
        return &option;
    return nullptr;
  };
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string &arg = args[i];
    // An empty argument or a lone "-" is shorter than two characters and counts as positional, as
    // does everything after "--".
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      FPositionals.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg[1] != '-') {
      if (arg == "-h") {
        // Stored under the long name, so Help() sees both spellings.
        FValues["help"] = "";
        continue;
      }
      ThrowUsage("unknown option " + arg);
    }
    std::string name = arg.substr(2);
    std::optional<std::string> inlineValue;
    // Split at the first "=": "--name=a=b" gives the name "name" and the value "a=b", while
    // "--name=" gives an empty value that still counts as given. The value is copied out before
    // the name is cut.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      inlineValue = name.substr(eq + 1);
      name.resize(eq);
    }
    const TCliOption *option = find(name);
    if (!option)
      ThrowUsage("unknown option --" + name);
    if (FValues.count(name))
      ThrowUsage("option --" + name + " given twice");
    if (!option->TakesValue()) {
      if (inlineValue)
        ThrowUsage("option --" + name + " takes no value");
      FValues[name] = "";
    } else if (inlineValue) {
      FValues[name] = *inlineValue;
    } else {
      // The next argument is taken whatever it looks like, even if it starts with "-", and ++i
      // keeps the loop from reading it again.
      if (i + 1 >= args.size())
        ThrowUsage("option --" + name + " needs a value");
      FValues[name] = args[++i];
    }
  }
}

std::optional<std::string> TCliArgs::Value(const std::string &name) const {
  const auto it = FValues.find(name);
  if (it == FValues.end())
    return std::nullopt;
  return it->second;
}

void TCliArgs::ExpectPositionals(std::size_t min, std::size_t max, const std::string &usage) const {
  if (FPositionals.size() < min || FPositionals.size() > max)
    ThrowUsage(std::string(FPositionals.size() < min ? "missing" : "too many") +
               " arguments; usage: " + usage);
}
