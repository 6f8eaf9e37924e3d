/*
 * Turns a command line into the run of one command and an exit status. RunCli answers help and
 * version itself; otherwise it finds the command in the table from CliCommands, parses the
 * remaining arguments against that command's options and calls its handler with the three streams.
 * Handlers report failure by throwing, and the catch blocks of RunCli turn the exception into one
 * line on the error stream and a status. The shared helpers open notebooks, read input under a
 * size limit and write output files; the input and output ones reword file errors as ECliError.
 */
#include "cli/ucli.h"

#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "core/i18n/umessages.h"
#include "core/io/ufileio.h"

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <vector>

const char *const KPasswordHelp =
    "Passwords are never taken from the command line. They are asked on the terminal without\n"
    "echo, or read from a file or an open descriptor (the first line, without its line ending):\n"
    "  --password-file PATH   read the password from the first line of PATH\n"
    "  --password-fd N        read the password from the first line of descriptor N\n";

const char *const KCliPurpose = "Reads and writes Hushleaf notebooks from a terminal or a script.";

namespace {

const char *const KStatusHelp =
    "\n"
    "Run \"hushleaf-cli COMMAND --help\" for a command's arguments.\n"
    "Exit status: 0 success, 1 wrong password or damaged data, 2 usage error,\n"
    "3 a file that cannot be read or written.\n";

void PrintOverview(std::ostream &out) {
  out << "usage: hushleaf-cli COMMAND [ARGUMENTS]\n\n" << KCliPurpose << "\n\nCommands:\n";
  // Names are padded to a column of ten: "search" has 6 characters and gets 4 spaces. A name
  // longer than ten would make the unsigned subtraction wrap to a huge count, so widen the column
  // before adding one.
  for (const TCliCommand &command : CliCommands())
    out << "  " << command.Name << std::string(10 - std::strlen(command.Name), ' ')
        << command.Summary << "\n";
  out << KStatusHelp;
}

// Error messages may carry the text of a lower layer; one error is one line.
std::string OneLine(std::string text) {
  for (char &c : text)
    if (c == '\n' || c == '\r')
      c = ' ';
  return text;
}

// The catalogue gives the root its title. It lies beside the program in the build folder; an
// installed hushleaf-cli sits on the PATH while the catalogue stays in the program's own folder.
void FindCatalogue() {
  static bool done = false;
  if (done)
    return;
  // Set before the search, so a lookup that fails is not repeated when RunCli is called again in
  // the same process.
  done = true;
  // A leading "!" is taken to mean that the key has no translation yet; a catalogue that is
  // already loaded stays in use.
  if (Translate("tree.rootnode").front() != '!')
    return;
  // For a program at /usr/bin/hushleaf-cli the two parent steps give /usr, and the folder becomes
  // /usr/lib/hushleaf/lang/. The error_code form matters because this runs outside the try block
  // of RunCli: a link that cannot be read just skips the loading.
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error)
    LoadLanguageFrom((program.parent_path().parent_path() / "lib/hushleaf/lang").string() + "/",
                     "en");
}

} // namespace

// The table is built on the first call and lives until the program ends, so RunCli may keep a
// pointer into it. The option list of an entry is what TCliArgs accepts for that command; an
// option missing from it is refused before the handler runs.
const std::vector<TCliCommand> &CliCommands() {
  static const std::vector<TCliCommand> commands = {
      {"ls", "list the titles of a notebook as an indented tree", WithPasswordOptions({{"paths"}}),
       CommandLs},
      {"cat", "print the body or an attachment of one entry",
       WithPasswordOptions({{"attachment", TCliValue::Text}}), CommandCat},
      {"search", "find entries whose title or body contains a text", WithPasswordOptions({}),
       CommandSearch},
      {"export", "write a notebook as Markdown files, JSON, an HTML page or a PDF file",
       WithPasswordOptions({{"markdown", TCliValue::Folder},
                            {"json", TCliValue::File},
                            {"html", TCliValue::File},
                            {"pdf", TCliValue::File},
                            {"force"}}),
       CommandExport},
      {"import", "make a notebook from Markdown files, JSON or a CherryTree document",
       WithPasswordOptions({{"markdown", TCliValue::Folder},
                            {"json", TCliValue::File},
                            {"cherrytree", TCliValue::File},
                            {"output", TCliValue::File},
                            {"force"},
                            {"wait", TCliValue::Number}}),
       CommandImport},
      {"passwd", "change the password of a notebook",
       WithWaitOption(WithPasswordOptions({}, {"", "new-"})), CommandPasswd},
      {"verify", "check that notebooks open with their password", WithPasswordOptions({}),
       CommandVerify},
      {"merge", "merge two changed versions of a notebook (a git merge driver)",
       WithWaitOption(WithPasswordOptions({})), CommandMerge},
      {"resolve", "merge the conflict copies of sync programs into a notebook",
       WithWaitOption(WithPasswordOptions({}, {"", "copy-"})), CommandResolve},
      {"add", "add an entry", WithWaitOption(WithPasswordOptions({{"body-file", TCliValue::File}})),
       CommandAdd},
      {"edit", "replace the body of an entry",
       WithWaitOption(WithPasswordOptions({{"body-file", TCliValue::File}})), CommandEdit},
      {"rename", "give an entry another title", WithWaitOption(WithPasswordOptions({})),
       CommandRename},
      {"mv", "move an entry under another parent", WithWaitOption(WithPasswordOptions({})),
       CommandMv},
      {"rm", "remove an entry with everything below it", WithWaitOption(WithPasswordOptions({})),
       CommandRm},
      {"attach", "keep a file with an entry",
       WithWaitOption(WithPasswordOptions({{"name", TCliValue::Text}})), CommandAttach},
      {"detach", "remove an attachment from an entry", WithWaitOption(WithPasswordOptions({})),
       CommandDetach},
      {"encrypt", "encrypt standard input into an armored message", WithPasswordOptions({}),
       CommandEncrypt},
      {"decrypt", "decrypt an armored message from standard input", WithPasswordOptions({}),
       CommandDecrypt},
  };
  return commands;
}

// Appends one set of password options per prefix. passwd passes {"", "new-"} and so gets two sets,
// one for the present password and one for the new; the prefixes keep their names apart.
std::vector<TCliOption> WithPasswordOptions(std::vector<TCliOption> options,
                                            const std::vector<std::string> &prefixes) {
  for (const std::string &prefix : prefixes)
    for (TCliOption &option : PasswordOptions(prefix))
      options.push_back(std::move(option));
  return options;
}

std::unique_ptr<TDataModel> OpenNotebook(const std::string &fileName,
                                         const TPasswordSource &source) {
  // Checked first, so that a mistyped file name fails before the user is asked for a password.
  CheckReadableFile(fileName);
  const TSecret password = ReadPassword(source, "Password for " + fileName + ": ");
  return LoadNotebook(fileName, password);
}

// Replaces control bytes by "?", one for one, so that text from a notebook or the command line
// cannot break a line or drive the terminal: "a", tab, "b" becomes "a?b". The cast is needed where
// char is signed: bytes of 0x80 and above, as in UTF-8 letters, would be negative there and be
// replaced too.
std::string Printable(const std::string &text) {
  std::string out = text;
  for (char &c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      c = '?';
  return out;
}

std::string CliFileMessage(const std::string &doing, const EFileError &error) {
  return doing + " " + error.Path() + ": " + error.Reason();
}

std::string ReadStream(std::istream &in, std::uint64_t limit) {
  std::string data;
  std::vector<char> piece(1 << 20);
  // The last piece is normally short: read then reports failure although bytes arrived, and gcount
  // keeps the loop going for them. With 2.5 MiB of input the third pass gets half a piece and the
  // fourth gets nothing and ends the loop.
  while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    // Checked before the text grows: the memory held never passes the limit by much.
    if (got > limit - data.size())
      throw ECliError(CliExitFile, "cannot read standard input: " + TooLargeReason());
    data.append(piece.data(), got);
  }
  // The loop ends alike at the end of input and on a read error; badbit tells them apart, so a
  // broken read is not passed off as a complete text.
  if (in.bad())
    throw ECliError(CliExitFile, "cannot read standard input");
  return data;
}

// "-" means the input stream in io, which need not be the real standard input. A file error is
// turned into an ECliError here, which gives it the file exit status and the wording of the
// program.
std::string ReadInput(const std::string &fileName, TCliIO &io) {
  if (fileName == "-")
    return ReadStream(io.In, KMaxReadSize);
  try {
    return ReadWholeFile(fileName);
  } catch (const EFileError &error) {
    throw ECliError(CliExitFile, CliFileMessage("cannot read", error));
  }
}

void WriteOutputFile(const std::string &fileName, const std::string &data, bool force) {
  // Plain text of a notebook: never through a link planted at the name, and for the owner only,
  // also where it replaces an existing file.
  TReplaceOptions options;
  // Without force an existing file makes the replacement itself fail, which leaves no gap between
  // a check for the name and the write.
  options.Exclusive = !force;
  options.FollowLinks = false;
  options.KeepExistingMode = false;
  try {
    ReplaceFileAtomically(fileName, data, options);
  } catch (const EFileError &error) {
    // An existing file counts as a usage error (2), since the user can answer it with --force; the
    // other failures below give the file status (3).
    if (error.code() == std::errc::file_exists)
      throw ECliError(CliExitUsage, fileName + " exists; give --force to replace it");
    if (error.code() == std::errc::too_many_symbolic_link_levels ||
        error.code() == std::errc::invalid_argument)
      throw ECliError(CliExitFile, fileName + ": something that is not a plain file is in the way");
    throw ECliError(CliExitFile, CliFileMessage("cannot write", error));
  }
}

int RunCli(const std::vector<std::string> &args, TCliIO &io) {
  if (args.empty()) {
    PrintOverview(io.Err);
    return CliExitUsage;
  }
  const std::string &name = args[0];
  if (name == "--help" || name == "-h" || name == "help") {
    if (args.size() > 1)
      return RunCli({args[1], "--help"}, io);
    PrintOverview(io.Out);
    io.Out.flush();
    return CliExitOk;
  }
  if (name == "--version") {
    io.Out << "hushleaf-cli " HUSHLEAF_VERSION "\n";
    io.Out.flush();
    return CliExitOk;
  }
  // Stays null when no entry has the name; the comparison is exact, so abbreviations such as "sea"
  // for search are not accepted.
  const TCliCommand *command = nullptr;
  for (const TCliCommand &candidate : CliCommands())
    if (name == candidate.Name)
      command = &candidate;
  if (!command) {
    io.Err << "hushleaf-cli: unknown command \"" << Printable(name)
           << "\"; run hushleaf-cli --help for the list\n";
    return CliExitUsage;
  }
  // Done once the command is known, so the answers to help and version do not depend on a
  // catalogue.
  FindCatalogue();
  int status;
  try {
    // Parsing happens inside the try block, so a bad option is reported in the same way as a
    // failure of the command itself.
    const TCliArgs parsed(std::vector<std::string>(args.begin() + 1, args.end()), command->Options);
    status = command->Run(parsed, io);
  } catch (const ECliError &error) {
    // Flushed before the error line, here and in the blocks below, so that output already produced
    // comes first when both streams go to one place. The order of the blocks matters:
    // std::exception must stay last, or it would take ECliError and lose its status.
    io.Out.flush();
    io.Err << "hushleaf-cli: " << name << ": " << OneLine(error.what()) << "\n";
    return error.Code();
  } catch (const ELoadError &error) {
    io.Out.flush();
    io.Err << "hushleaf-cli: " << name << ": " << OneLine(error.what()) << "\n";
    return ExitStatusFor(error.Kind());
  } catch (const std::system_error &error) {
    io.Out.flush();
    io.Err << "hushleaf-cli: " << name << ": " << OneLine(error.what()) << "\n";
    return CliExitFile;
  } catch (const std::exception &error) {
    io.Out.flush();
    io.Err << "hushleaf-cli: " << name << ": " << OneLine(error.what()) << "\n";
    return CliExitData;
  }
  io.Out.flush();
  // A full disk or a closed pipe may show up no earlier than this flush. The command's own status
  // is then replaced, so that a script does not take cut-off output for success.
  if (!io.Out) {
    io.Err << "hushleaf-cli: " << name << ": cannot write to standard output\n";
    return CliExitFile;
  }
  return status;
}
