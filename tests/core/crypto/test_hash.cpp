// SHA-256, HMAC-SHA-256, PBKDF2 and DeriveKey against published vectors, on every path.

#include "cryptotestsupport.h"

using namespace hushleaf::crypto;

namespace {

// The four suites stack: HMAC uses SHA-256, PBKDF2 uses HMAC, and DeriveKey is expected to give
// PBKDF2 output. When several fail, look at the first one.
class SHA256Test : public TCryptoPathTest {};
class HMACTest : public TCryptoPathTest {};
class PBKDF2Test : public TCryptoPathTest {};
class DeriveKeyTest : public TCryptoPathTest {};

std::string Digest(const std::string &message) {
  TSHA256Digest d;
  SHA256_Hash(d, message.data(), message.size());
  return ToHex(d);
}

struct THashCase {
  const char *Name;
  std::string Message;
  const char *Digest;
};

// FIPS 180-4 examples (NIST "SHA256.pdf" example values: one block "abc", two blocks of 56 bytes,
// one million "a"). The 55-byte message is the two-block example without its last character:
// padding then still fits one block (digest from coreutils sha256sum).
const THashCase HashCases[] = {
    {"one block", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {"55 bytes, one final block", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnop",
     "aa353e009edbaebfc6e494c8d847696896cb8b398e0173a4b5c1b636292d87c7"},
    {"56 bytes, two final blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
     "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"one million a", std::string(1000000, 'a'),
     "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

// Padding adds a 0x80 byte and an 8-byte length. 55 + 9 = 64 bytes fill one block, while 56 + 9 =
// 65 need a second, so those two rows sit on either side of the limit.
TEST_P(SHA256Test, PublishedDigests) {
  for (const THashCase &c : HashCases)
    EXPECT_EQ(Digest(c.Message), c.Digest) << c.Name;
}

TEST_P(SHA256Test, PiecewiseUpdatesGiveTheOneShotDigest) {
  for (const THashCase &c : HashCases) {
    TSHA256Context context;
    SHA256_Init(context);
    std::size_t offset = 0, piece = 0;
    // Pieces 0 to 10 add up to 55 bytes, so the piece of 11 runs over the 64-byte boundary and
    // ends at 66. A piece of 0 makes no progress, but piece has moved on by then, so the loop
    // still ends. An empty message skips the loop and Final follows Init directly.
    while (offset < c.Message.size()) {
      // Pieces of 0, 1, 2, ... 70 bytes cross every buffer boundary.
      const std::size_t n = std::min(piece++ % 71, c.Message.size() - offset);
      SHA256_Update(context, c.Message.data() + offset, n);
      offset += n;
    }
    TSHA256Digest d;
    SHA256_Final(context, d);
    EXPECT_EQ(ToHex(d), c.Digest) << c.Name;
  }
}

struct THmacCase {
  int Number;
  std::vector<uint8_t> Key;
  std::vector<uint8_t> Data;
  const char *Mac; // test case 5 publishes only the first 128 bits
};

// RFC 4231 section 4, test cases 1 to 7 (HMAC-SHA-256 values).
const std::vector<THmacCase> &HmacCases() {
  static const std::vector<THmacCase> cases = {
      {1, std::vector<uint8_t>(20, 0x0b), Bytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {2, Bytes("Jefe"), Bytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {3, std::vector<uint8_t>(20, 0xaa), std::vector<uint8_t>(50, 0xdd),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {4, FromHex("0102030405060708090a0b0c0d0e0f10111213141516171819"),
       std::vector<uint8_t>(50, 0xcd),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {5, std::vector<uint8_t>(20, 0x0c), Bytes("Test With Truncation"),
       "a3b6167473100ee06e0c796c2955552b"},
      {6, std::vector<uint8_t>(131, 0xaa),
       Bytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {7, std::vector<uint8_t>(131, 0xaa),
       Bytes("This is a test using a larger than block-size key and a larger than block-size "
             "data. The key needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  return cases;
}

// The rows cover both ways HMAC treats a key: up to 64 bytes it is padded with zeros, while the
// 131-byte keys of cases 6 and 7 are longer than a block and are hashed first.
TEST_P(HMACTest, RFC4231TestCases) {
  for (const THmacCase &c : HmacCases()) {
    TSHA256Digest mac;
    HMAC_SHA256(c.Key.data(), c.Key.size(), c.Data.data(), c.Data.size(), mac);
    const std::string hex = ToHex(mac);
    // Compares only as many hex digits as the row holds: 32 for case 5, which is 16 of the 32
    // bytes, and all 64 for the others.
    EXPECT_EQ(hex.substr(0, std::string(c.Mac).size()), c.Mac) << "test case " << c.Number;
  }
}

// HMAC fills a short key with zeros up to 64 bytes, so no key and 64 zero bytes give the same
// block. 64 is not over the block size, so the second key is not hashed; 65 zeros would be. Null
// pointers must be accepted when the length is 0.
TEST_P(HMACTest, EmptyKeyEqualsAllZeroBlockAndEmptyMessageIsAccepted) {
  const std::vector<uint8_t> zeros(64, 0);
  TSHA256Digest a, b;
  HMAC_SHA256(nullptr, 0, nullptr, 0, a);
  HMAC_SHA256(zeros.data(), zeros.size(), nullptr, 0, b);
  EXPECT_EQ(ToHex(a), ToHex(b));
  // HMAC-SHA-256 with empty key and message, as published in many test suites
  // (cross-checked with Python's hmac module).
  EXPECT_EQ(ToHex(a), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

// Length counts bytes, so Output holds twice as many digits.
struct TPbkdf2Case {
  std::string Password, Salt;
  int32_t Iterations, Length;
  const char *Output;
};

// RFC 7914 section 11 (PBKDF2-HMAC-SHA256 vectors, 64 bytes = two blocks); the 40-byte request
// is the first vector cut after block 1 and 8 bytes of block 2.
const TPbkdf2Case Pbkdf2Cases[] = {
    {"passwd", "salt", 1, 64,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645991664b39d77ef317c71b845b1e30bd509112041d3a19783"},
    {"Password", "NaCl", 80000, 64,
     "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"
     "a1d425a1225833549adb841b51c9b3176a272bdebba1d078478f62b397f33c8d"},
    {"passwd", "salt", 1, 40,
     "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"
     "49ca9cccf179b645"},
};

// With one iteration each block is a single HMAC, so those rows catch a wrong block number or a
// wrong cut. The row with 80000 checks that each HMAC feeds the next and that all are XORed
// together.
TEST_P(PBKDF2Test, RFC7914Vectors) {
  for (const TPbkdf2Case &c : Pbkdf2Cases) {
    const auto out = PBKDF2_HMAC_SHA256(Bytes(c.Password), Bytes(c.Salt), c.Iterations, c.Length);
    EXPECT_EQ(ToHex(out), c.Output) << c.Password << " " << c.Iterations << " " << c.Length;
  }
}

// The count is signed; 0 and negative values act as 1 instead of throwing. A length of 0 gives an
// empty vector.
TEST_P(PBKDF2Test, IterationCountBelowOneMeansOneAndEmptyRequestGivesNothing) {
  const auto one = PBKDF2_HMAC_SHA256(Bytes("passwd"), Bytes("salt"), 1, 32);
  EXPECT_EQ(PBKDF2_HMAC_SHA256(Bytes("passwd"), Bytes("salt"), 0, 32), one);
  EXPECT_EQ(PBKDF2_HMAC_SHA256(Bytes("passwd"), Bytes("salt"), -5, 32), one);
  EXPECT_TRUE(PBKDF2_HMAC_SHA256(Bytes("passwd"), Bytes("salt"), 1, 0).empty());
}

const std::vector<uint8_t> Salt16 = FromHex("000102030405060708090a0b0c0d0e0f");

// The 8 characters are 10 bytes, since c3 a4 and c3 b6 take two each, and the key depends on those
// bytes. Each \x escape stops at the next letter because s and r are not hex digits.
TEST_P(DeriveKeyTest, UsesTheUtf8BytesWith100000Iterations) {
  // "pässwörd" in UTF-8; expected key from `openssl kdf ... -kdfopt iter:100000 PBKDF2`.
  const TAES256Key key = DeriveKey("p\xc3\xa4ssw\xc3\xb6rd", Salt16);
  EXPECT_EQ(ToHex(key), "b6b9a7d7879a26a7ad99c592249c145952ca50ec9fefae618844337989ef6a53");
}

TEST_P(DeriveKeyTest, SameInputsSameKeyAndAnyChangedByteChangesIt) {
  const TAES256Key key = DeriveKey("secret", Salt16);
  EXPECT_EQ(DeriveKey("secret", Salt16), key);
  EXPECT_NE(DeriveKey("secreT", Salt16), key);
  // Salt16 is shared and const, so the change goes into a copy. It turns the last byte from 0x0f
  // into 0x0e, which would go unnoticed if the end of the salt were ignored.
  auto salt = Salt16;
  salt[15] ^= 1;
  EXPECT_NE(DeriveKey("secret", salt), key);
}

// Follows from HMAC padding a short key with zeros, and shows that DeriveKey accepts an empty
// password. The explicit call also pins its parameters: 100000 iterations and 32 bytes of output.
TEST_P(DeriveKeyTest, EmptyPasswordIsAnAllZeroKeyBlock) {
  const auto viaZeroBlock = PBKDF2_HMAC_SHA256(std::vector<uint8_t>(64, 0), Salt16, 100000, 32);
  const TAES256Key key = DeriveKey("", Salt16);
  EXPECT_EQ(ToHex(key), ToHex(viaZeroBlock));
}

} // namespace

HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(SHA256Test);
HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(HMACTest);
HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(PBKDF2Test);
HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(DeriveKeyTest);
