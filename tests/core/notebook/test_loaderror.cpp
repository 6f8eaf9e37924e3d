// OpenArmored: the crypto unit's failures as load errors with a kind, for messages and notebooks.
#include "core/crypto/ucryptolayers.h"
#include "core/crypto/uloaderror.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks that OpenArmored gives back what both encrypting functions wrote, and that its failures
// arrive as an ELoadError with the right kind, message and original cause. Message puts a chosen
// payload between valid markers, so a case can get past the marker check and fail on the payload
// itself. CauseKind unwraps the kept exception for the comparison.
std::string Message(const std::string &payloadBase64) {
  return "-----BEGIN ENCRYPTED MESSAGE-----\nVersion: Hushleaf 1.2.0\n\n-----BEGIN-----\n" +
         payloadBase64 + "\n-----END ENCRYPTED MESSAGE-----";
}

TEST(LoadError, OpensBothVariantsInEitherForm) {
  for (const std::string &armored :
       {EncryptArmoredMessage("Grüße", "pw"), EncryptArmoredFile("Grüße", "pw")}) {
    EXPECT_EQ(OpenArmored(armored, "pw"), "Grüße");
    // The explicit copy passes a temporary, the other form of the call, and leaves the loop's text
    // alone.
    EXPECT_EQ(OpenArmored(std::string(armored), "pw"), "Grüße");
  }
}

// The cause an ELoadError keeps, as the crypto unit raised it.
TCryptoFailure CauseKind(const ELoadError &error) {
  // An exception_ptr shows its type only when rethrown, and it must not be null here. Any other
  // type is swallowed to reach the failure below.
  try {
    std::rethrow_exception(error.Cause());
  } catch (const EHushleafCrypto &cause) {
    return cause.Kind();
  } catch (...) {
  }
  ADD_FAILURE() << "no crypto error as the cause";
  // Only satisfies the return type: the test has already failed, even where TagMismatch is the
  // expected cause.
  return TCryptoFailure::TagMismatch;
}

TEST(LoadError, CryptoFailuresGetTheirKindAndKeepTheirMessage) {
  // Long enough to pass the length check, so that the first byte, the version, is what gets
  // refused.
  std::vector<uint8_t> version7(45, 0);
  version7[0] = 7;
  const std::string good = EncryptArmoredMessage("text", "pw");
  const struct {
    const char *Name;
    std::string Text;
    TLoadErrorKind Kind;
    TCryptoFailure Cause;
    std::string What;
  } cases[] = {
      {"wrong password", good, TLoadErrorKind::WrongPassword, TCryptoFailure::TagMismatch,
       "Decryption failed: wrong password or corrupted data (tag mismatch)"},
      {"no markers", "text", TLoadErrorKind::DamagedStructure, TCryptoFailure::MissingHeaders,
       "Missing encryption headers"},
      {"cut in the end marker", good.substr(0, good.size() - 10), TLoadErrorKind::DamagedStructure,
       TCryptoFailure::CutShort, "The encrypted text is cut short: its end is missing"},
      {"nothing inside", Message(" "), TLoadErrorKind::DamagedStructure, TCryptoFailure::NoContent,
       "No encrypted content found"},
      {"payload too short", Message("AAAAAAAA"), TLoadErrorKind::DamagedStructure,
       TCryptoFailure::PayloadTooShort, "Encrypted payload too short"},
      {"unknown version", Message(Base64Encode(version7)), TLoadErrorKind::DamagedStructure,
       TCryptoFailure::UnsupportedVersion, "Unsupported format version: 7"},
  };
  for (const auto &c : cases)
    for (const bool inPlace : {false, true}) {
      // Each case is opened with a wrong password, so damage to the structure must be reported
      // before the password matters.
      try {
        if (inPlace)
          OpenArmored(std::string(c.Text), "wrong");
        else
          OpenArmored(c.Text, "wrong");
        ADD_FAILURE() << c.Name << ": no error";
      } catch (const ELoadError &e) {
        EXPECT_EQ(e.Kind(), c.Kind) << c.Name;
        EXPECT_EQ(CauseKind(e), c.Cause) << c.Name;
        EXPECT_EQ(e.what(), c.What) << c.Name;
      }
    }
}

} // namespace
