// AES-256 and AES-256-GCM against published vectors, on every path, and every path against the
// baseline build over lengths that reach each loop and tail of the fast code.

#include "cryptotestsupport.h"

#include <cstring>

using namespace hushleaf::crypto;

namespace {

// Adds nothing to TCryptoPathTest. TEST_P groups tests by fixture class, so the bare cipher and
// GCM report apart; if both fail, start with the cipher, which GCM is built on.
class AES256Test : public TCryptoPathTest {};
class GCMTest : public TCryptoPathTest {};

// Copies exactly key.size() bytes, so hex must give at least 32 bytes (64 digits), or memcpy reads
// past the end of the decoded vector. Digits beyond that are dropped without notice.
TAES256Key KeyFromHex(const std::string &hex) {
  const auto bytes = FromHex(hex);
  TAES256Key key{};
  std::memcpy(key.data(), bytes.data(), key.size());
  return key;
}

// The same rule at block size: 16 bytes, 32 digits. Counter blocks are built from a 24-digit IV
// and an 8-digit counter.
TAESBlock BlockFromHex(const std::string &hex) {
  const auto bytes = FromHex(hex);
  TAESBlock block{};
  std::memcpy(block.data(), bytes.data(), block.size());
  return block;
}

// FIPS-197 Appendix A.3: the AES-256 key expansion, w[0] to w[59].
const uint32_t ExpansionA3[60] = {
    0x603deb10, 0x15ca71be, 0x2b73aef0, 0x857d7781, 0x1f352c07, 0x3b6108d7, 0x2d9810a3, 0x0914dff4,
    0x9ba35411, 0x8e6925af, 0xa51a8b5f, 0x2067fcde, 0xa8b09c1a, 0x93d194cd, 0xbe49846e, 0xb75d5b9a,
    0xd59aecb8, 0x5bf3c917, 0xfee94248, 0xde8ebe96, 0xb5a9328a, 0x2678a647, 0x98312229, 0x2f6c79b3,
    0x812c81ad, 0xdadf48ba, 0x24360af2, 0xfab8b464, 0x98c5bfc9, 0xbebd198e, 0x268c3ba7, 0x09e04214,
    0x68007bac, 0xb2df3316, 0x96e939e4, 0x6c518d80, 0xc814e204, 0x76a9fb8a, 0x5025c02d, 0x59c58239,
    0xde136967, 0x6ccc5a71, 0xfa256395, 0x9674ee15, 0x5886ca5d, 0x2e2f31d7, 0x7e0af1fa, 0x27cf73c3,
    0x749c47ab, 0x18501dda, 0xe2757e4f, 0x7401905a, 0xcafaaae3, 0xe4d59b34, 0x9adf6ace, 0xbd10190d,
    0xfe4890d1, 0xe6188d0b, 0x046df344, 0x706c631e};

// W holds words as numbers with the first key byte on top: bytes 60 3d eb 10 give w[0] =
// 0x603deb10. The 60 words are 15 round keys of four; w[0] to w[7] are the key itself, so w[8] is
// the first derived word.
TEST_P(AES256Test, KeyExpansionMatchesFips197A3) {
  TAES256RoundKeys rk;
  AES256_ExpandKey(KeyFromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"),
                   rk);
  for (int i = 0; i < 60; ++i)
    EXPECT_EQ(rk.W[i], ExpansionA3[i]) << "w[" << i << "]";
}

TEST_P(AES256Test, EncryptsFips197C3AlsoInPlace) {
  TAES256RoundKeys rk;
  AES256_ExpandKey(KeyFromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"),
                   rk);
  TAESBlock in = BlockFromHex("00112233445566778899aabbccddeeff"), out{};
  AES256_EncryptBlock(rk, in, out);
  EXPECT_EQ(ToHex(out), "8ea2b7ca516745bfeafc49904b496089");
  // Input and output are the same block, so a path that wrote output before it had read all of the
  // input would fail. It also needs in to be the plaintext still, which shows the first call left
  // its input alone.
  AES256_EncryptBlock(rk, in, in);
  EXPECT_EQ(ToHex(in), "8ea2b7ca516745bfeafc49904b496089");
}

TEST_P(AES256Test, ZeroKeyOnZeroBlockIsTheGcmHashSubkey) {
  // H of test cases 13 and 14 of the GCM paper (McGrew and Viega, "The Galois/Counter
  // Mode of Operation", Appendix B).
  TAES256RoundKeys rk;
  AES256_ExpandKey(TAES256Key{}, rk);
  TAESBlock h{};
  AES256_EncryptBlock(rk, TAESBlock{}, h);
  EXPECT_EQ(ToHex(h), "dc95c078a2408989ad48a21492842087");
}

struct TGcmCase {
  int Number;
  const char *Key, *Iv, *Plaintext, *Ciphertext, *Tag;
};

// The GCM paper (McGrew and Viega), Appendix B, test cases 13 to 15: AES-256, 96-bit IV,
// no additional data.
const TGcmCase GcmCases[] = {
    {13, "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "", "", "530f8afbc74536b9a963b4f1c4cb738b"},
    {14, "0000000000000000000000000000000000000000000000000000000000000000",
     "000000000000000000000000", "00000000000000000000000000000000",
     "cea7403d4d606b6e074ec5d3baf39d18", "d0d1c8a799996bf0265b98b5d48ab919"},
    {15, "feffe9928665731c6d6a8f9467308308feffe9928665731c6d6a8f9467308308",
     "cafebabefacedbaddecaf888",
     "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a72"
     "1c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b391aafd255",
     "522dc1f099567d07f47f37a32a84427d643a8cdcbfe5c0c97598a2bd2555d1aa"
     "8cb08e48590dbb3da7b08b1056828838c5f61e6393ba7a0abcc9f662898015ad",
     "b094dac5d93471bdec1a502270e3cc6c"},
};

TEST_P(GCMTest, PublishedTestCasesEncryptAndDecrypt) {
  for (const TGcmCase &c : GcmCases) {
    const TAES256Key key = KeyFromHex(c.Key);
    const auto iv = FromHex(c.Iv), plaintext = FromHex(c.Plaintext);
    TAESBlock tag{};
    const auto ciphertext = AES256GCM_Encrypt(key, iv, plaintext, tag);
    EXPECT_EQ(ToHex(ciphertext), c.Ciphertext) << "test case " << c.Number;
    EXPECT_EQ(ToHex(tag), c.Tag) << "test case " << c.Number;

    // Starts with a junk byte, so the comparison below also shows that decryption replaces old
    // contents instead of appending to them.
    std::vector<uint8_t> decrypted{0xee};
    EXPECT_TRUE(AES256GCM_Decrypt(key, iv, FromHex(c.Ciphertext), BlockFromHex(c.Tag), decrypted));
    EXPECT_EQ(ToHex(decrypted), c.Plaintext) << "test case " << c.Number;

    // The plaintext may be the very array that holds the ciphertext.
    std::vector<uint8_t> inPlace = FromHex(c.Ciphertext);
    // Decrypt empties its output on failure, yet here that output is also its input: clearing it
    // before the ciphertext has been read would break this call.
    EXPECT_TRUE(AES256GCM_Decrypt(key, iv, inPlace, BlockFromHex(c.Tag), inPlace));
    EXPECT_EQ(ToHex(inPlace), c.Plaintext) << "test case " << c.Number;
  }
}

TEST_P(GCMTest, EmptyPlaintextTagIsTheEncryptedPreCounterBlock) {
  // GcmCases[2] is test case 15. The next two tests pick it by index too, so put new cases after
  // it.
  const TGcmCase &c = GcmCases[2];
  const TAES256Key key = KeyFromHex(c.Key);
  TAES256RoundKeys rk;
  AES256_ExpandKey(key, rk);
  // For a 96-bit IV the pre-counter block is the IV followed by the 32-bit counter 1. With no
  // plaintext and no additional data GHASH runs over a length block of zeros and yields zero, so
  // the tag is just this block encrypted.
  TAESBlock j0 = BlockFromHex(std::string(c.Iv) + "00000001"), expected{};
  AES256_EncryptBlock(rk, j0, expected);
  TAESBlock tag{};
  EXPECT_TRUE(AES256GCM_Encrypt(key, FromHex(c.Iv), {}, tag).empty());
  EXPECT_EQ(ToHex(tag), ToHex(expected));
}

// Counter 1 is kept for the tag, so plaintext bytes 0 to 15 use counter 2 and byte 16 uses the
// first keystream byte of counter 3. The rest of that keystream block is not used.
TEST_P(GCMTest, SeventeenBytesUseTheSecondCounterBlockForOneByte) {
  const TGcmCase &c = GcmCases[2];
  const TAES256Key key = KeyFromHex(c.Key);
  const auto plaintext = PatternBytes(17, 3);
  TAESBlock tag{};
  const auto ciphertext = AES256GCM_Encrypt(key, FromHex(c.Iv), plaintext, tag);
  ASSERT_EQ(ciphertext.size(), 17u);
  TAES256RoundKeys rk;
  AES256_ExpandKey(key, rk);
  TAESBlock counter3 = BlockFromHex(std::string(c.Iv) + "00000003"), keystream{};
  AES256_EncryptBlock(rk, counter3, keystream);
  EXPECT_EQ(ciphertext[16], plaintext[16] ^ keystream[0]);
  std::vector<uint8_t> back;
  EXPECT_TRUE(AES256GCM_Decrypt(key, FromHex(c.Iv), ciphertext, tag, back));
  EXPECT_EQ(back, plaintext);
}

TEST_P(GCMTest, AnyFlippedBitOfCiphertextOrTagFails) {
  const TGcmCase &c = GcmCases[2];
  const TAES256Key key = KeyFromHex(c.Key);
  const auto iv = FromHex(c.Iv), ciphertext = FromHex(c.Ciphertext);
  const TAESBlock tag = BlockFromHex(c.Tag);
  for (std::size_t bit = 0; bit < 8 * ciphertext.size(); ++bit) {
    auto damaged = ciphertext;
    damaged[bit / 8] ^= uint8_t(1 << (bit % 8));
    // Filled beforehand, so that the check for empty shows decryption clears the caller's old data
    // when the tag does not match.
    std::vector<uint8_t> plaintext{1, 2, 3};
    EXPECT_FALSE(AES256GCM_Decrypt(key, iv, damaged, tag, plaintext)) << "ciphertext bit " << bit;
    EXPECT_TRUE(plaintext.empty());
  }
  for (std::size_t bit = 0; bit < 128; ++bit) {
    TAESBlock damaged = tag;
    damaged[bit / 8] ^= uint8_t(1 << (bit % 8));
    std::vector<uint8_t> plaintext{1, 2, 3};
    EXPECT_FALSE(AES256GCM_Decrypt(key, iv, ciphertext, damaged, plaintext)) << "tag bit " << bit;
    EXPECT_TRUE(plaintext.empty());
  }
}

// The catch order matters: EHushleafCrypto comes first, so it would be reported even if it derived
// from std::invalid_argument. Any other exception type leaves the test body and GoogleTest counts
// it as a failure.
TEST_P(GCMTest, IvOfOtherLengthIsACallersError) {
  const TAES256Key key{};
  for (std::size_t length : {11u, 13u, 0u}) {
    const std::vector<uint8_t> iv(length, 0);
    TAESBlock tag{};
    try {
      AES256GCM_Encrypt(key, iv, {1, 2, 3}, tag);
      ADD_FAILURE() << "encrypt accepted an IV of " << length << " bytes";
    } catch (const EHushleafCrypto &) {
      ADD_FAILURE() << "an IV length error is not a crypto failure";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "AES256GCM_Encrypt: IV must be 12 bytes");
    }
    // Decrypt must empty its output even when it throws for the IV length, so this byte has to be
    // gone in the handler.
    std::vector<uint8_t> plaintext{9};
    try {
      AES256GCM_Decrypt(key, iv, {1, 2, 3}, tag, plaintext);
      ADD_FAILURE() << "decrypt accepted an IV of " << length << " bytes";
    } catch (const EHushleafCrypto &) {
      ADD_FAILURE() << "an IV length error is not a crypto failure";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "AES256GCM_Decrypt: IV must be 12 bytes");
      EXPECT_TRUE(plaintext.empty());
    }
  }
}

// Lengths around the 8-, 16- and 32-block steps of the fast code and their tails (a 32-block
// step, then one of 16, then 8-block and single-block steps and a partial block).
const std::size_t CrossLengths[] = {1,    15,   16,   17,   112,  127,  128,  129,  240,
                                    255,  256,  257,  383,  384,  400,  511,  512,  513,
                                    527,  528,  767,  768,  769,  1023, 1024, 1025, 1039,
                                    1279, 1280, 1421, 1535, 1536, 1537, 4099, 65557};

// Length 1421 shows the split: two 32-block steps (1024 bytes), one of 16 blocks (256), one of 8
// (128) and a partial block of 13. The baseline result is the reference for both ciphertext and
// tag.
TEST_P(GCMTest, EveryLengthGivesTheBaselineBytes) {
  for (std::size_t n : CrossLengths) {
    const auto plaintext = PatternBytes(n, uint32_t(n));
    const auto keyBytes = PatternBytes(32, uint32_t(n) + 1), iv = PatternBytes(12, uint32_t(n) + 2);
    TAES256Key key;
    std::memcpy(key.data(), keyBytes.data(), 32);
    TAESBlock portableTag{}, tag{};
    std::vector<uint8_t> portable;
    {
      // The inner braces end this scope before the next encryption. If they reached further, both
      // runs would use the baseline and comparing them would prove nothing.
      TCryptoPathScope scope(TCryptoPath::Baseline);
      portable = AES256GCM_Encrypt(key, iv, plaintext, portableTag);
    }
    const auto ciphertext = AES256GCM_Encrypt(key, iv, plaintext, tag);
    EXPECT_EQ(ciphertext, portable) << n << " bytes";
    EXPECT_EQ(ToHex(tag), ToHex(portableTag)) << n << " bytes";
    std::vector<uint8_t> back;
    EXPECT_TRUE(AES256GCM_Decrypt(key, iv, ciphertext, tag, back)) << n << " bytes";
    EXPECT_EQ(back, plaintext) << n << " bytes";
    auto damaged = ciphertext;
    // The last byte lies in the final step or tail, which the hash must cover too. n - 1 needs n
    // to be at least 1, so 0 must stay out of CrossLengths.
    damaged[n - 1] ^= 0x80;
    EXPECT_FALSE(AES256GCM_Decrypt(key, iv, damaged, tag, back)) << n << " bytes";
  }
}

} // namespace

// TEST_P bodies run only for a fixture that is instantiated, so a new fixture needs its own line
// here.
HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(AES256Test);
HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(GCMTest);
