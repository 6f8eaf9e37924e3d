// The armored text: marker lines and a version header around the payload's Base64 text.

#include "crypto/ucryptointernal.h"

#include <algorithm>
#include <stdexcept>

namespace {

const std::string BeginFileLine = "-----BEGIN ENCRYPTED FILE-----";
const std::string BeginMessageLine = "-----BEGIN ENCRYPTED MESSAGE-----";
// Does not match the opening line of either variant, where a space and not a dash follows BEGIN,
// so a plain search finds the start of the body.
const std::string BodyMarker = "-----BEGIN-----";
// Closes files and messages alike, so one search serves both.
const std::string EndMarker = "-----END ENCRYPTED MESSAGE-----";
const std::string ProductName = "Hushleaf";
const std::string ProductVersion = "1.2.0";
constexpr int LineWidth = 64;

} // namespace

// Breaks go between pieces and not after the last: at width 64, 130 characters become lines of 64,
// 64 and 2 with two breaks, and 128 become two lines with one.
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

// The result ends with EndMarker itself, without a line feed.
std::string BuildArmor(const std::string &beginLine, const std::string &plaintext,
                       const std::string &password) {
  const std::string body = EncryptPayload(password, plaintext);
  return beginLine + "\n" + "Version: " + ProductName + " " + ProductVersion + "\n\n" +
         BodyMarker + "\n" + WrapLines(body, LineWidth) + "\n" + EndMarker;
}

std::string EncryptArmoredFile(const std::string &plaintext, const std::string &password) {
  return BuildArmor(BeginFileLine, plaintext, password);
}

std::string EncryptArmoredMessage(const std::string &plaintext, const std::string &password) {
  return BuildArmor(BeginMessageLine, plaintext, password);
}

// Looks only at what lies between the two markers. The opening line and the version header are not
// examined, which is why either variant opens.
std::string DecryptArmored(const std::string &armored, const std::string &password) {
  const std::size_t b = armored.find(BodyMarker);
  const std::size_t e = armored.find(EndMarker);
  if (b == std::string::npos || e == std::string::npos)
    throw EHushleafCrypto("Missing encryption headers");
  const std::size_t bodyStart = b + BodyMarker.size();
  std::string body;
  // An end marker standing before the body marker leaves body empty, which is rejected below;
  // without this test the subtraction would wrap round to a huge size.
  if (e > bodyStart) {
    body.reserve(e - bodyStart);
    for (std::size_t i = bodyStart; i < e; ++i) {
      const char c = armored[i];
      // Undoes WrapLines and also accepts text whose line ends became CRLF or whose lines were
      // indented. Other characters go on to DecryptPayload.
      if (c != '\t' && c != '\n' && c != '\r' && c != ' ')
        body += c;
    }
  }
  if (body.empty())
    throw EHushleafCrypto("No encrypted content found");
  return DecryptPayload(password, body);
}
