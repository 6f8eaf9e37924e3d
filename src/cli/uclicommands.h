#pragma once
// The commands of hushleaf-cli. The table names each command with the options it accepts, so the
// parser, the manual page and the shell completion all read one list. A command gets its
// arguments parsed against that list, prints its help for --help, and returns the exit status or
// raises ECliError.

#include "cli/ucli.h"
#include "cli/ucliargs.h"
#include "cli/uclipassword.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

class TDataModel;

struct TCliCommand {
  const char *Name;
  const char *Summary;             // one line for the overview
  std::vector<TCliOption> Options; // everything it accepts besides --help
  int (*Run)(const TCliArgs &args, TCliIO &io);
};
const std::vector<TCliCommand> &CliCommands();

int CommandLs(const TCliArgs &args, TCliIO &io);
int CommandCat(const TCliArgs &args, TCliIO &io);
int CommandSearch(const TCliArgs &args, TCliIO &io);
int CommandExport(const TCliArgs &args, TCliIO &io);
int CommandImport(const TCliArgs &args, TCliIO &io);
int CommandPasswd(const TCliArgs &args, TCliIO &io);
int CommandVerify(const TCliArgs &args, TCliIO &io);
int CommandEncrypt(const TCliArgs &args, TCliIO &io);
int CommandDecrypt(const TCliArgs &args, TCliIO &io);
int CommandMerge(const TCliArgs &args, TCliIO &io);
int CommandResolve(const TCliArgs &args, TCliIO &io);
int CommandHistory(const TCliArgs &args, TCliIO &io);
int CommandAdd(const TCliArgs &args, TCliIO &io);
int CommandEdit(const TCliArgs &args, TCliIO &io);
int CommandRename(const TCliArgs &args, TCliIO &io);
int CommandMv(const TCliArgs &args, TCliIO &io);
int CommandRm(const TCliArgs &args, TCliIO &io);
int CommandAttach(const TCliArgs &args, TCliIO &io);
int CommandDetach(const TCliArgs &args, TCliIO &io);

// Shared by the commands.
// The options of a command plus the password options with the given prefixes.
std::vector<TCliOption> WithPasswordOptions(std::vector<TCliOption> options,
                                            const std::vector<std::string> &prefixes = {""});
// Checks the file, asks for its password (once), opens it.
std::unique_ptr<TDataModel> OpenNotebook(const std::string &fileName,
                                         const TPasswordSource &source);
// Text for one output line: control characters become "?", so a title cannot break the lines.
std::string Printable(const std::string &text);
// All bytes of a regular file, or of standard input for "-"; more than KMaxReadSize is refused.
std::string ReadInput(const std::string &fileName, TCliIO &io);
// All bytes of in, refused (status 3) as soon as they are more than limit.
std::string ReadStream(std::istream &in, std::uint64_t limit);
// Writes a file that did not exist (or, with force, replaces a regular file) in one step, with
// mode 0600; a link or anything else in the way is refused; a failed write leaves nothing behind.
void WriteOutputFile(const std::string &fileName, const std::string &data, bool force);

// The one sentence that says what hushleaf-cli is for.
extern const char *const KCliPurpose;
// What every command's help ends with (or, for passwd, contains).
extern const char *const KPasswordHelp;
// The title pattern of the entry that keeps their text in a merge conflict.
extern const char *const KMergeTheirsTitle;
