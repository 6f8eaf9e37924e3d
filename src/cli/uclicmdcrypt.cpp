// Armored messages (the message variant) from standard input to standard output.
#include "cli/uclicommands.h"
#include "core/crypto/uhushleafcrypto.h"
#include "core/crypto/uloaderror.h"

#include <ostream>

namespace {

// Standard input carries the text, so the password cannot come through it as well.
TPasswordSource SourceBesideStdin(const TCliArgs &args, TCliIO &io) {
  // Checked before standard input is touched. With --password-fd 0 the password's line and the
  // text would have to come from the same stream.
  TPasswordSource source = PasswordSourceFromArgs(args, "", io.Err);
  if (source.Fd && *source.Fd == 0)
    ThrowUsage("standard input carries the text; give the password another way");
  return source;
}

} // namespace

int CommandEncrypt(const TCliArgs &args, TCliIO &io) {
  // The order of the steps matters: arguments are checked first, then the whole text is read into
  // memory, and the password is asked after that. ReadNewPassword is used instead of ReadPassword
  // because a typing mistake here would produce a message that nobody can open.
  const char *usage = "hushleaf-cli encrypt [PASSWORD OPTION] < TEXT > MESSAGE";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Encrypts standard input with a password (asked twice on the terminal) and "
              "writes\nthe armored message, as the program's text encryption window makes it, to "
              "standard\noutput, followed by a line feed.\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  args.ExpectPositionals(0, 0, usage);
  const TPasswordSource source = SourceBesideStdin(args, io);
  const std::string text = ReadInput("-", io);
  const TSecret password = ReadNewPassword(source, "Password: ");
  // The line feed comes after the armored message and is not part of the encrypted text.
  io.Out << EncryptArmoredMessage(text, password.View()) << "\n";
  return CliExitOk;
}

int CommandDecrypt(const TCliArgs &args, TCliIO &io) {
  // Follows the same order as CommandEncrypt, but asks for an existing password. OpenArmored
  // returns the complete text before the stream gets a byte, so an exception from it leaves the
  // output empty. No line feed is added, which keeps the text byte for byte.
  const char *usage = "hushleaf-cli decrypt [PASSWORD OPTION] < MESSAGE > TEXT";
  if (args.Help()) {
    io.Out << "usage: " << usage << "\n\n"
           << "Decrypts an armored message (or a notebook file) from standard input and writes "
              "the\ntext exactly to standard output; nothing is written when the password is "
              "wrong.\n\n"
           << KPasswordHelp;
    return CliExitOk;
  }
  args.ExpectPositionals(0, 0, usage);
  const TPasswordSource source = SourceBesideStdin(args, io);
  const std::string armored = ReadInput("-", io);
  const TSecret password = ReadPassword(source, "Password: ");
  // A failure leaves as ELoadError, whose kind gives the exit status.
  io.Out << OpenArmored(armored, password.View());
  return CliExitOk;
}
