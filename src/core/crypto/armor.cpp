// The armored text: marker lines and a version header around the payload's Base64 text.

#include "core/crypto/ucryptointernal.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <utility>

using namespace hushleaf::crypto;

namespace {

const std::string BeginFileLine = "-----BEGIN ENCRYPTED FILE-----";
const std::string BeginMessageLine = "-----BEGIN ENCRYPTED MESSAGE-----";
const std::string BodyMarker = "-----BEGIN-----";
const std::string EndMarker = "-----END ENCRYPTED MESSAGE-----";
// The header line is part of the armored text as the format writes it, byte for byte; readers skip
// it. It stays the same whatever the program's own version is (CMakeLists.txt), so a file written
// by any version reads and compares alike.
const std::string VersionHeader = "Version: Hushleaf 1.2.0";
constexpr int LineWidth = 64;

} // namespace

std::string WrapLines(const std::string &text, int width) {
  if (width <= 0)
    throw std::invalid_argument("WrapLines: width must be positive");
  std::string result;
  const std::size_t w = std::size_t(width);
  result.reserve(text.size() + text.size() / w);
  for (std::size_t start = 0; start < text.size(); start += w) {
    const std::size_t end = std::min(start + w, text.size());
    result.append(text, start, end - start);
    if (end < text.size())
      result += '\n';
  }
  return result;
}

std::string BuildArmor(const std::string &beginLine, const std::string &plaintext,
                       std::string_view password) {
  // The whole text is built in one buffer of its final size: the payload is sealed into its tail,
  // and the Base64 lines are written from the front over it, never reaching bytes not yet read
  // (the body grows by a third over the payload, and the end line leaves room to spare).
  const std::string head = beginLine + "\n" + VersionHeader + "\n\n" + BodyMarker + "\n";
  const std::size_t payloadSize = PayloadSize(plaintext.size());
  const std::size_t chars = Base64EncodedLength(payloadSize);
  const std::size_t bodySize = chars + (chars - 1) / LineWidth;
  const std::size_t total = head.size() + bodySize + 1 + EndMarker.size();
  std::string out;
  ReserveLargeBuffer(out, total);
  out.resize(total);
  char *const text = out.data();
  std::memcpy(text, head.data(), head.size());
  auto *payload = reinterpret_cast<uint8_t *>(text + total - payloadSize);
  SealPayload(password, reinterpret_cast<const uint8_t *>(plaintext.data()), plaintext.size(),
              payload);
  char *end = Base64EncodeLines(payload, payloadSize, text + head.size(), LineWidth);
  *end++ = '\n';
  std::memcpy(end, EndMarker.data(), EndMarker.size());
  return out;
}

std::string EncryptArmoredFile(const std::string &plaintext, std::string_view password) {
  return BuildArmor(BeginFileLine, plaintext, password);
}

std::string EncryptArmoredMessage(const std::string &plaintext, std::string_view password) {
  return BuildArmor(BeginMessageLine, plaintext, password);
}

namespace {

// Whether the text starts as an armored text of ours and stops before its end marker: a copy, a
// sync or a download that did not finish. Such a text is cut short, not a text without headers.
bool CutShort(const std::string &armored) {
  const std::size_t first = armored.find_first_not_of(" \t\r\n");
  if (first == std::string::npos)
    return false;
  std::string_view text(armored);
  text.remove_prefix(first);
  auto startsAs = [&](std::string_view line) {
    return text.size() >= line.size() ? text.substr(0, line.size()) == line
                                      : line.substr(0, text.size()) == text;
  };
  if (!startsAs(BeginFileLine) && !startsAs(BeginMessageLine))
    return false;
  const std::size_t end = text.rfind("-----END");
  if (end == std::string_view::npos)
    return true;
  std::string_view tail = text.substr(end);
  while (!tail.empty() && std::strchr(" \t\r\n", tail.back()))
    tail.remove_suffix(1);
  return tail.size() < EndMarker.size() &&
         std::string_view(EndMarker).substr(0, tail.size()) == tail;
}

// The body between the markers, as a range of the text; raises for missing markers or a body of
// nothing but white space. Line breaks and other characters outside the Base64 alphabet inside
// the body are skipped by the decoder, so the body needs no cleaning.
std::pair<std::size_t, std::size_t> FindBody(const std::string &armored) {
  const std::size_t b = armored.find(BodyMarker);
  const std::size_t e = armored.find(EndMarker);
  if (e == std::string::npos && CutShort(armored))
    throw EHushleafCrypto(TCryptoFailure::CutShort);
  if (b == std::string::npos || e == std::string::npos)
    throw EHushleafCrypto(TCryptoFailure::MissingHeaders);
  const std::size_t bodyStart = b + BodyMarker.size();
  if (e <= bodyStart ||
      std::all_of(armored.begin() + std::ptrdiff_t(bodyStart), armored.begin() + std::ptrdiff_t(e),
                  [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }))
    throw EHushleafCrypto(TCryptoFailure::NoContent);
  return {bodyStart, e - bodyStart};
}

// Decodes the body into bytes (which may be the text's own buffer) and opens the payload there;
// returns the plaintext's length, the plaintext standing at bytes.
std::size_t OpenBody(const std::string &armored, std::string_view password, uint8_t *bytes) {
  const auto [start, length] = FindBody(armored);
  const std::size_t size = Base64DecodeTo(armored.data() + start, length, bytes);
  return OpenPayload(password, bytes, size, bytes);
}

bool MatchesAndWipe(uint8_t *plain, std::size_t length, const std::string &expected) {
  const bool same = length == expected.size() &&
                    (length == 0 || std::memcmp(plain, expected.data(), length) == 0);
  SecureWipe(plain, length);
  return same;
}

} // namespace

std::string DecryptArmored(const std::string &armored, std::string_view password) {
  const auto [start, length] = FindBody(armored);
  std::string result;
  ReserveLargeBuffer(result, Base64DecodedMaxLength(length));
  result.resize(Base64DecodedMaxLength(length));
  auto *bytes = reinterpret_cast<uint8_t *>(result.data());
  const std::size_t size = Base64DecodeTo(armored.data() + start, length, bytes);
  result.resize(OpenPayload(password, bytes, size, bytes));
  return result;
}

std::string DecryptArmored(std::string &&armored, std::string_view password) {
  std::string text = std::move(armored);
  text.resize(OpenBody(text, password, reinterpret_cast<uint8_t *>(text.data())));
  return text;
}

bool ArmoredOpensTo(const std::string &armored, std::string_view password,
                    const std::string &plaintext) {
  const auto [start, length] = FindBody(armored);
  std::string buffer;
  ReserveLargeBuffer(buffer, Base64DecodedMaxLength(length));
  buffer.resize(Base64DecodedMaxLength(length));
  auto *bytes = reinterpret_cast<uint8_t *>(buffer.data());
  const std::size_t size = Base64DecodeTo(armored.data() + start, length, bytes);
  return MatchesAndWipe(bytes, OpenPayload(password, bytes, size, bytes), plaintext);
}

bool ArmoredOpensTo(std::string &&armored, std::string_view password,
                    const std::string &plaintext) {
  std::string text = std::move(armored);
  auto *bytes = reinterpret_cast<uint8_t *>(text.data());
  return MatchesAndWipe(bytes, OpenBody(text, password, bytes), plaintext);
}

namespace {

// A failed tag check is the one failure a password can cause.
[[noreturn]] void ThrowLoadError(const EHushleafCrypto &error) {
  throw ELoadError(error.Kind() == TCryptoFailure::TagMismatch ? TLoadErrorKind::WrongPassword
                                                               : TLoadErrorKind::DamagedStructure,
                   error);
}

} // namespace

std::string OpenArmored(const std::string &armored, std::string_view password) {
  try {
    return DecryptArmored(armored, password);
  } catch (const EHushleafCrypto &error) {
    ThrowLoadError(error);
  }
}

std::string OpenArmored(std::string &&armored, std::string_view password) {
  try {
    return DecryptArmored(std::move(armored), password);
  } catch (const EHushleafCrypto &error) {
    ThrowLoadError(error);
  }
}
