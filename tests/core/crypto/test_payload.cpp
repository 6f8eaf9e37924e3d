// The encrypted payload: layout, round trips and the error checks in their order.

#include "cryptotestsupport.h"

using namespace hushleaf::crypto;

namespace {

// Returns the exception text so that tests can compare whole messages. Only EHushleafCrypto is
// caught: another exception type escapes and fails the test.
std::string ErrorOf(const std::string &password, const std::string &payloadText) {
  try {
    DecryptPayload(password, payloadText);
  } catch (const EHushleafCrypto &e) {
    return e.what();
  }
  return "no error";
}

// One message serves both causes, as a failed tag cannot tell a wrong key from changed data.
const std::string TagMismatch =
    "Decryption failed: wrong password or corrupted data (tag mismatch)";

TEST(Payload, EmptyPlaintextIs45BytesAndComesBack) {
  const std::string text = EncryptPayload("pw", "");
  // The 45 bytes are 1 for the version, 16 of salt, 12 of IV, no ciphertext and 16 of tag. Base64
  // turns every 3 bytes into 4 characters, so 45 give 60 with no padding.
  EXPECT_EQ(text.size(), 60u);
  const auto bytes = Base64Decode(text);
  ASSERT_EQ(bytes.size(), 45u);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(DecryptPayload("pw", text), "");
}

TEST(Payload, NonAsciiTextComesBackByteForByte) {
  const std::string text = "Grüße, Äpfel und Öl — \xf0\x9f\x94\x92\n\tZeile 2";
  const std::string payload = EncryptPayload("kennwört", text);
  // size() counts bytes, not characters, and GCM ciphertext is as long as its plaintext, so only
  // the fixed 45 are added.
  EXPECT_EQ(Base64Decode(payload).size(), text.size() + 45);
  EXPECT_EQ(DecryptPayload("kennwört", payload), text);
}

TEST(Payload, SameTextTwiceGivesUnrelatedPayloads) {
  const auto a = Base64Decode(EncryptPayload("pw", "same text"));
  const auto b = Base64Decode(EncryptPayload("pw", "same text"));
  ASSERT_EQ(a.size(), b.size());
  auto part = [](const std::vector<uint8_t> &p, std::size_t from, std::size_t to) {
    return std::vector<uint8_t>(p.begin() + from, p.begin() + to);
  };
  EXPECT_NE(part(a, 1, 17), part(b, 1, 17));               // salt
  EXPECT_NE(part(a, 17, 29), part(b, 17, 29));             // IV
  EXPECT_NE(part(a, 29, a.size()), part(b, 29, b.size())); // ciphertext and tag
}

TEST(Payload, ChecksRunInOrderCheapOnesFirst) {
  struct TCase {
    const char *Name;
    std::vector<uint8_t> Bytes;
    std::string Message;
  };
  std::vector<uint8_t> short44(44, 0);
  short44[0] = 0x02; // a wrong version in a short payload: the length check comes first
  std::vector<uint8_t> version2(45, 0);
  version2[0] = 0x02;
  std::vector<uint8_t> version255(60, 0);
  version255[0] = 0xff;
  // Known version and the smallest accepted length, so this one gets past the first two checks and
  // fails only at the tag.
  std::vector<uint8_t> forged(45, 0);
  forged[0] = 0x01;
  const TCase cases[] = {
      {"empty", {}, "Encrypted payload too short"},
      {"44 bytes", short44, "Encrypted payload too short"},
      {"version 2", version2, "Unsupported format version: 2"},
      {"version 255", version255, "Unsupported format version: 255"},
      {"forged tag", forged, TagMismatch},
  };
  for (const TCase &c : cases)
    EXPECT_EQ(ErrorOf("pw", Base64Encode(c.Bytes)), c.Message) << c.Name;
}

TEST(Payload, WrongPasswordOrAnyChangedByteIsATagMismatch) {
  const std::string text = EncryptPayload("right", "some notes");
  EXPECT_EQ(ErrorOf("wrong", text), TagMismatch);
  // Offset 0 is left out below, since changing it would give the version error. Offsets 1 and 16
  // are the ends of the salt, 17 starts the IV, 29 the ciphertext, and the last byte belongs to
  // the tag.
  const auto bytes = Base64Decode(text);
  // Salt, IV, ciphertext and tag: none is authenticated data, all end in the same message.
  for (std::size_t offset :
       {std::size_t(1), std::size_t(16), std::size_t(17), std::size_t(29), bytes.size() - 1}) {
    auto changed = bytes;
    changed[offset] ^= 0x01;
    EXPECT_EQ(ErrorOf("right", Base64Encode(changed)), TagMismatch) << "offset " << offset;
  }
}

TEST(Payload, Base64WithLineBreaksAndOtherCharactersStillDecodes) {
  const std::string text = EncryptPayload("pw", "hello");
  std::string noisy;
  // Line breaks go in after characters 3, 10, 17 and so on, the other marks after 5, 16, 27, so
  // the noise also splits groups of four. The decoder has to skip it before grouping.
  for (std::size_t i = 0; i < text.size(); ++i) {
    noisy += text[i];
    if (i % 7 == 3)
      noisy += "\r\n";
    if (i % 11 == 5)
      noisy += " \t*.";
  }
  EXPECT_EQ(DecryptPayload("pw", noisy), "hello");
}

} // namespace
