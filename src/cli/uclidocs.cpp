/*
 * Turns the program's own help output and command table into a manual page and a bash completion
 * script. For the page, CliManPage runs each command with --help through RunCli, splits off the
 * usage line and hands the rest to HelpToRoff, which tells items from paragraphs by their
 * indentation. FormatSynopsis and Escape do the markup within a line. CliBashCompletion reads only
 * the table and fills two placeholders in a script template. Changing the indentation or spacing
 * of a help text therefore changes the page.
 */
#include "cli/uclidocs.h"

#include "cli/ucli.h"
#include "cli/uclicommands.h"

#include <sstream>
#include <string_view>
#include <vector>

namespace {

// What the program prints for these arguments, exactly as a user would see it.
std::string HelpText(const std::vector<std::string> &args) {
  // Input is empty, and the exit status and whatever goes to err are dropped, so only help printed
  // to io.Out reaches the page.
  std::istringstream in;
  std::ostringstream out, err;
  TCliIO io{in, out, err};
  RunCli(args, io);
  return out.str();
}

// Empty lines inside the text are kept, as HelpToRoff ends a paragraph on them; a final newline
// adds no line.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);)
    lines.push_back(line);
  return lines;
}

// Text that groff prints as written: backslashes and minus signs escaped, and no control
// character at the start of a line.
std::string Escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // At the start of a line groff takes "." and "'" for the start of a request; the zero-width \&
  // in front makes them text.
  if (!out.empty() && (out[0] == '.' || out[0] == '\''))
    out.insert(0, "\\&");
  return out;
}

// A placeholder (NOTEBOOK, PATH, N...) is set in italics, a word to type as it is in bold.
bool IsPlaceholder(std::string_view word) {
  // One lower-case letter rules a word out, and at least one capital is needed: "NOTEBOOK" passes,
  // "--wait" and "2" do not.
  bool letter = false;
  for (char c : word) {
    if (c >= 'a' && c <= 'z')
      return false;
    letter = letter || (c >= 'A' && c <= 'Z');
  }
  return letter;
}

// A usage line or an option tag: words in bold or italics, brackets, bars and commas plain.
std::string FormatSynopsis(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const bool word = text[i] == '-' || std::isalnum(static_cast<unsigned char>(text[i]));
    while (i < text.size() && (text[i] == '-' || text[i] == '.' || text[i] == '_' ||
                               std::isalnum(static_cast<unsigned char>(text[i]))) == word)
      ++i;
    // A "." or "_" cannot start a word but also stops a plain run at once, leaving it empty;
    // taking one character here keeps the loop moving.
    if (i == start)
      ++i;
    std::string_view part = text.substr(start, i - start);
    if (!word) {
      out += Escape(part);
      continue;
    }
    // "NOTEBOOK..." keeps its dots plain.
    std::string_view dots;
    while (part.size() > 1 && part.back() == '.') {
      // The view grows leftwards by one dot a round up to the word's old end: for "NOTEBOOK..." it
      // is ".", then "..", then "...".
      dots = text.substr(start + part.size() - 1, dots.size() + 1);
      part.remove_suffix(1);
    }
    out += (IsPlaceholder(part) ? "\\fI" : "\\fB") + Escape(part) + "\\fR" + Escape(dots);
  }
  return out;
}

std::string_view TrimLeft(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  return text;
}

// Splits a help text into its "usage:" line and the rest.
std::pair<std::string, std::string> SplitUsage(const std::string &help) {
  // Without the prefix the usage is empty and the whole text counts as the rest; without a newline
  // everything after the prefix is usage.
  const std::string prefix = "usage: ";
  if (help.compare(0, prefix.size(), prefix) != 0)
    return {std::string(), help};
  const std::size_t end = help.find('\n');
  return {help.substr(prefix.size(), end - prefix.size()),
          end == std::string::npos ? std::string() : help.substr(end + 1)};
}

// Shell words in a bash string; our names need no quoting, which the completion test checks.
std::string Join(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &word : words)
    out += (out.empty() ? "" : " ") + word;
  return out;
}

// Replaces the first occurrence only. The placeholder must be in text: find's result goes straight
// to replace, which throws std::out_of_range for npos.
void Replace(std::string &text, const std::string &placeholder, const std::string &value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

} // namespace

// The indent decides what a line is: two spaces open a tagged item, more continue it, and anything
// else, including deeper lines outside an item, opens or joins a paragraph. An empty line only
// resets the state, so the next text line starts afresh.
std::string HelpToRoff(const std::string &help) {
  enum { Between, Paragraph, Item } state = Between;
  std::string out;
  for (const std::string &line : Lines(help)) {
    const std::string_view text = TrimLeft(line);
    const std::size_t indent = line.size() - text.size();
    if (text.empty()) {
      state = Between;
    } else if (indent == 2) {
      // Two spaces part the tag from its description, so a single one may stand inside the tag:
      // "--wait SECONDS  how long" is cut at 14. Without a gap the whole line is the tag.
      const std::size_t gap = text.find("  ");
      const std::string_view tag = text.substr(0, gap);
      out += ".TP\n" + FormatSynopsis(tag) + "\n";
      if (gap != std::string_view::npos)
        out += Escape(TrimLeft(text.substr(gap))) + "\n";
      state = Item;
    } else if (indent > 2 && state == Item) {
      out += Escape(text) + "\n";
    } else {
      if (state != Paragraph)
        out += ".PP\n";
      out += Escape(text) + "\n";
      state = Paragraph;
    }
  }
  return out;
}

std::string CliManPage(const std::string &version, const std::string &date) {
  // The NAME section takes a phrase, not a sentence: the first letter is lowered and the closing
  // full stop dropped.
  std::string purpose = KCliPurpose;
  purpose[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(purpose[0])));
  if (purpose.back() == '.')
    purpose.pop_back();

  const auto [usage, overview] = SplitUsage(HelpText({"--help"}));
  std::string page = ".TH HUSHLEAF\\-CLI 1 \"" + date + "\" \"Hushleaf " + version +
                     "\" \"User Commands\"\n"
                     ".SH NAME\n"
                     "hushleaf\\-cli \\- " +
                     Escape(purpose) + "\n.SH SYNOPSIS\n" + FormatSynopsis(usage) + "\n";
  std::string commands;
  for (const TCliCommand &command : CliCommands()) {
    auto [commandUsage, help] = SplitUsage(HelpText({command.Name, "--help"}));
    page += ".br\n" + FormatSynopsis(commandUsage) + "\n";
    // The password options are the same for every command: the page explains them once.
    if (const std::size_t at = help.find(KPasswordHelp); at != std::string::npos)
      help.erase(at, std::string(KPasswordHelp).size());
    commands += ".SS " + Escape(command.Name) + "\n.PP\n" + FormatSynopsis(commandUsage) + "\n" +
                HelpToRoff(help);
  }
  page += ".SH DESCRIPTION\n" + HelpToRoff(overview);
  page += ".SH COMMANDS\n" + commands;
  page += ".SH PASSWORDS\n" + HelpToRoff(KPasswordHelp);
  page += ".SH SEE ALSO\n.BR hushleaf (1)\n";
  return page;
}

std::string CliBashCompletion() {
  std::vector<std::string> names;
  for (const TCliCommand &command : CliCommands())
    names.push_back(command.Name);

  std::string cases;
  for (const TCliCommand &command : CliCommands()) {
    std::vector<std::string> options = {"--help"}, files, folders, numbers;
    for (const TCliOption &option : command.Options) {
      const std::string name = "--" + option.Name;
      options.push_back(name);
      switch (option.Value) {
      case TCliValue::File:
        files.push_back(name);
        break;
      case TCliValue::Folder:
        folders.push_back(name);
        break;
      // Being in numbers makes the script suggest nothing after the option, rather than fall
      // through to file names.
      case TCliValue::Number:
      case TCliValue::Text: // nothing to complete either
        numbers.push_back(name);
        break;
      case TCliValue::None:
        break;
      }
    }
    // Each branch must end in a newline, because the template has its help branch on the same line
    // as @CASES@.
    cases += "    " + std::string(command.Name) + ")\n      options=\"" + Join(options) +
             "\"\n      files=\"" + Join(files) + "\"\n      folders=\"" + Join(folders) +
             "\"\n      numbers=\"" + Join(numbers) + "\"\n      ;;\n";
  }

  std::string script =
      R"(# bash completion for hushleaf-cli, made from the program's own command table.
_hushleaf_cli() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  local commands="@COMMANDS@"
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands help --help --version" -- "$cur")
    return
  fi
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits "--name=value" at the "=": the option is then the word before the "=".
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 2)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local options files folders numbers
  case ${COMP_WORDS[1]} in
@CASES@    help | --help | -h)
      ((COMP_CWORD == 2)) && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
      return
      ;;
    *)
      return
      ;;
  esac
  if [[ " $numbers " == *" $prev "* ]]; then
    return
  elif [[ " $folders " == *" $prev "* ]]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
  elif [[ " $files " == *" $prev "* ]]; then
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}
complete -o filenames -F _hushleaf_cli hushleaf-cli
)";
  Replace(script, "@COMMANDS@", Join(names));
  Replace(script, "@CASES@", cases);
  return script;
}
