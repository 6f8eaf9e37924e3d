#pragma once
// ELoadError: why a notebook or an armored message could not be opened. Every caller (the main
// window, the text encryption window, hushleaf-cli) decides what to show or which status to
// return by the kind alone; the message is the lower layer's own (English) text, unchanged, and
// the lower layer's error itself is kept as the cause, for a window that words it anew.

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

enum class TLoadErrorKind {
  // The authentication tag did not match: a wrong password, or data altered after it was sealed.
  // The two cannot be told apart.
  WrongPassword,
  // The text is not what it should be: no armor markers, no content between them, a payload too
  // short or of an unknown version, decrypted bytes that are not a notebook's XML.
  DamagedStructure,
  // The file could not be read: missing, unreadable, a folder. The cause names the file.
  FileError,
};

class ELoadError : public std::runtime_error {
public:
  template <typename TCause, typename = std::enable_if_t<std::is_base_of_v<std::exception, TCause>>>
  ELoadError(TLoadErrorKind kind, const TCause &cause)
      : std::runtime_error(cause.what()), FKind(kind), FCause(std::make_exception_ptr(cause)) {}

  TLoadErrorKind Kind() const noexcept { return FKind; }
  // The error of the layer below (EHushleafCrypto, EFileError, EXmlError); empty for an error of
  // its own kind, such as ENotebookTooDeep.
  const std::exception_ptr &Cause() const noexcept { return FCause; }

protected:
  ELoadError(TLoadErrorKind kind, const std::string &message)
      : std::runtime_error(message), FKind(kind) {}

private:
  TLoadErrorKind FKind;
  std::exception_ptr FCause;
};
