// Looking after notebook files: passwd and verify.
#include "cli/uclicommands.h"
#include "cli/uclilockednotebook.h"
#include "cli/uclinotebook.h"
#include "core/crypto/uhushleafcrypto.h"
#include "core/i18n/umessages.h"
#include "core/notebook/udatamodel.h"
#include "core/security/uwipe.h"

#include <ostream>

// Decrypts the file to its XML and encrypts that text again under the new password. The file is
// read twice: once without the lock to prove the current password, and once under it for the text
// that is saved.
int CommandPasswd(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli passwd NOTEBOOK [PASSWORD OPTION] [NEW PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Encrypts the notebook again with a new password, asked twice on the terminal.\n"
              "The file is replaced in one step: it holds either the old or the new notebook.\n\n"
           << KPasswordHelp
           << "The new password comes the same ways:\n"
              "  --new-password-file PATH, --new-password-fd N\n"
              "Both passwords may come through one descriptor, one a line, the current first.\n"
              "  --wait SECONDS  how long to wait while another program saves the notebook (30)\n";
    return CliExitOk;
  }
  args.ExpectPositionals(1, 1, usage);
  // The prefix selects the option family: none for the current password, "new-" for options such
  // as --new-password-file.
  const TPasswordSource current = PasswordSourceFromArgs(args, "", io.Err);
  const TPasswordSource fresh = PasswordSourceFromArgs(args, "new-", io.Err);
  const std::string &fileName = args.Positionals()[0];
  const int waitMs = LockWaitFromArgs(args);
  CheckReadableFile(fileName);
  // The current password must be read before the new one: when both come through one descriptor,
  // the first line is the current one.
  const TSecret password = ReadPassword(current, "Password for " + fileName + ": ");
  // The current password is proven before the new one is asked; the notebook is then read again
  // under the lock, so a save made while the new password was typed is kept.
  {
    // Decrypted only to see whether it throws; the text itself is dropped. The wiper is declared
    // after the string, so it is destroyed first and clears the text while the string still
    // exists.
    std::string proven = DecryptNotebookFile(fileName, password, ReadNotebookBytes(fileName));
    TWipeText wipeProven(proven);
  }
  const TSecret newPassword = ReadNewPassword(fresh, "New password for " + fileName + ": ");

  // Held until the function returns, so no other program that takes the lock can save between the
  // read below and the replacement.
  const TFileLock lock(fileName, waitMs);
  std::string xml;
  try {
    xml = DecryptNotebookFile(fileName, password, lock.Read());
  } catch (const ECliError &error) {
    // The same password opened the file a moment ago, so a data error now is reported as the
    // notebook having changed meanwhile. Errors with other exit codes pass through unaltered.
    if (error.Code() != CliExitData)
      throw;
    throw ECliError(CliExitData, TranslateFmt("cli.error.passwdchanged", {fileName}));
  }
  // Clears the plain text on every way out from here, including the throw below.
  TWipeText wipeXml(xml);
  // The same XML, not parsed: a notebook of any depth keeps exactly its text.
  const std::string armored = EncryptArmoredFile(xml, newPassword.View());
  // The new file is opened in memory and compared with the XML before anything is written. On a
  // mismatch the notebook on disk stays as it was, still under the current password.
  if (!ArmoredOpensTo(armored, newPassword.View(), xml))
    throw ECliError(CliExitFile, "cannot write " + fileName +
                                     ": the new file does not open to the same notebook");
  WarnAboutHardLinks(lock, fileName, io.Err);
  SaveArmoredFile(fileName, armored);
  return CliExitOk;
}

// Checks the files one after another and carries on after a bad one. The two flags collect the
// kinds of failure, and the exit status is chosen from them at the end.
int CommandVerify(const TCliArgs &args, TCliIO &io) {
  const char *usage = "hushleaf-cli verify NOTEBOOK... [PASSWORD OPTION]";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Opens each notebook with the password (asked once, used for all) and checks that\n"
              "it decrypts and parses. Prints \"NOTEBOOK: ok\" for each one that does; names "
              "each\n"
              "one that fails, and why, on standard error. Exit status 0 when all open, 3 when "
              "one\n"
              "cannot be read, else 1.\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  // The cast of -1 gives the largest std::size_t, which means no upper limit on the number of
  // notebooks.
  args.ExpectPositionals(1, static_cast<std::size_t>(-1), usage);
  const TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  TSecret password; // asked at the first file that can be read
  bool unreadable = false, failed = false;
  for (const std::string &fileName : args.Positionals()) {
    try {
      CheckReadableFile(fileName);
      // An empty password means that none has been asked yet. The check above comes first, so when
      // no file can be read there is no prompt at all.
      if (password.Empty())
        password = ReadPassword(source, "Password: ");
      // The returned model is dropped at once; what counts is that loading did not throw.
      LoadNotebook(fileName, password);
      io.Out << fileName << ": ok\n";
    } catch (const ECliError &error) {
      if (error.Code() == CliExitUsage)
        throw; // the password could not be had: no verdict on any file
      (error.Code() == CliExitFile ? unreadable : failed) = true;
      // Pushes out the "ok" lines written so far, so that they come before this error when both
      // streams go to one terminal.
      io.Out.flush();
      io.Err << "hushleaf-cli: verify: " << error.what() << "\n";
    }
  }
  // An unreadable file outranks one that does not open: with one good, one damaged and one missing
  // notebook the result is CliExitFile.
  return unreadable ? CliExitFile : failed ? CliExitData : CliExitOk;
}
