// The history command: an entry's earlier versions, one a line, and the body of one of them.
#include "cli/uclicommands.h"
#include "cli/uclinotebook.h"
#include "cli/uclipath.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/notebook/uentryhistory.h"

#include <charconv>
#include <ctime>
#include <ostream>

namespace {

// ISO 8601 in UTC, whatever the machine's time zone; "-" where the time is not known.
std::string UtcTime(std::int64_t seconds) {
  // Zero and negative values stand for an unknown time, so the epoch itself is also printed as
  // "-".
  if (seconds <= 0)
    return "-";
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm parts{};
  char text[32];
  // A value of 86400 gives 1970-01-02T00:00:00Z. That form takes 20 characters and the ending
  // zero, so the buffer has room for longer years; strftime returns 0 if the text does not fit.
  if (!gmtime_r(&time, &parts) || !std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts))
    return "-";
  return text;
}

void PrintVersion(std::ostream &out, const std::string &number, std::int64_t savedAt,
                  const std::string &hash, const std::string &title, const std::string &content) {
  // Tabs separate the fields and one version takes one line, so the title goes through Printable,
  // which replaces tabs and line breaks. A hash shorter than 12 characters is printed whole.
  out << number << '\t' << UtcTime(savedAt) << '\t' << hash.substr(0, 12) << '\t' << content.size()
      << '\t' << Printable(title) << '\n';
}

} // namespace

int CommandHistory(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli history NOTEBOOK PATH [--show N] [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Lists the earlier versions of the entry at PATH, oldest first, one a line, and\n"
              "then the entry as it is now. Each line holds, separated by tabs: the version's\n"
              "number (\"current\" for the entry as it is), when it was saved (ISO 8601, UTC;\n"
              "\"-\" where not known), the first 12 hex digits of its hash, the size of its\n"
              "body in bytes, and its title. Versions are kept as the settings history.max.*\n"
              "say (the last 20 and 90 days per entry by default).\n"
              "\n"
              "  --show N  print the body of version N exactly as stored instead\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  args.ExpectPositionals(2, 2, usage);
  // The notebook is opened for reading, without the lock the edit commands take. The model must
  // outlive entry, which refers into it.
  const auto model = OpenNotebook(args.Positionals()[0], PasswordSourceFromArgs(args, "", io.Err));
  const TEntryTreeNode &entry = ResolveEntryPath(*model->Root(), args.Positionals()[1]);
  if (const auto shown = args.Value("show")) {
    std::size_t number = 0;
    // The end pointer must reach the end of the text, or "3x" would pass as 3. With 5 versions, 1
    // to 5 are accepted and 0, 6, "-1" and an empty text are refused; an entry without history
    // refuses every number.
    const auto [end, error] = std::from_chars(shown->data(), shown->data() + shown->size(), number);
    if (error != std::errc() || end != shown->data() + shown->size() || number < 1 ||
        number > entry.History.size())
      ThrowUsage(
          TranslatePlural("cli.error.noversion", static_cast<long long>(entry.History.size()),
                          {args.Positionals()[1], *shown, std::to_string(entry.History.size())}));
    // No line feed is added, so the output can be compared with or written back as a body byte for
    // byte.
    io.Out << entry.History[number - 1].Content;
    return CliExitOk;
  }
  for (std::size_t i = 0; i < entry.History.size(); ++i) {
    const TEntryVersion &version = entry.History[i];
    // Numbers start at 1 and match what --show takes, which subtracts 1 for the index.
    PrintVersion(io.Out, std::to_string(i + 1), version.SavedAt, version.Hash, version.Title,
                 version.Content);
  }
  // The present state is not part of History, so it gets a word instead of a number and its hash
  // is computed here.
  PrintVersion(io.Out, "current", entry.SavedAt, CurrentVersionHash(entry), entry.Title,
               entry.Content);
  return CliExitOk;
}
