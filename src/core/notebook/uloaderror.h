#pragma once
// ELoadError: why a notebook or an armored message could not be opened. Every caller (the main
// window, the text encryption window, hushleaf-cli) decides what to show or which status to
// return by the kind alone; the message is the lower layer's own text, unchanged.

#include <stdexcept>
#include <string>
#include <string_view>

enum class TLoadErrorKind {
  // The authentication tag did not match: a wrong password, or data altered after it was sealed.
  // The two cannot be told apart.
  WrongPassword,
  // The text is not what it should be: no armor markers, no content between them, a payload too
  // short or of an unknown version, decrypted bytes that are not a notebook's XML.
  DamagedStructure,
  // The file could not be read: missing, unreadable, a folder. The message names the file.
  FileError,
};

class ELoadError : public std::runtime_error {
public:
  ELoadError(TLoadErrorKind kind, const std::string &message)
      : std::runtime_error(message), FKind(kind) {}
  TLoadErrorKind Kind() const noexcept { return FKind; }

private:
  TLoadErrorKind FKind;
};

// DecryptArmored (either variant) with its failures raised as ELoadError: a failed tag check as
// WrongPassword, every other crypto failure as DamagedStructure, each with the crypto message.
// The rvalue form decrypts inside the given text's buffer, as DecryptArmored does.
std::string OpenArmored(const std::string &armored, std::string_view password);
std::string OpenArmored(std::string &&armored, std::string_view password);
