/*
 * Checks TPasswordGenerator with a byte source that the test controls, so that passwords can be
 * predicted exactly. The three switches choose the character set, Generate asks the source for
 * four bytes per character in one request, and the low three bytes, taken modulo the size of the
 * set, pick the character. The other tests cover the errors: a bad length, a source that throws
 * and one that returns too little. The last one uses the default source and can check just the
 * length and the set.
 */
#include "core/crypto/uhushleafcrypto.h"
#include "core/passwordgen/upasswordgenerator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

const std::string Lower = "abcdefghijklmnopqrstuvwxyz";
const std::string Upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
const std::string Digits = "0123456789";
// The section sign is the one character here that takes two bytes in UTF-8, so byte length and
// character count differ as soon as it is drawn.
const std::string Special = "!\"\u00a7$%&/()[]{}+*#'-.,><|";

// Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). The section sign is C2
// A7: C2 counts, A7 does not, which makes one character.
std::size_t CodePoints(const std::string &text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    n += (c & 0xC0) != 0x80;
  return n;
}

// Hands out the given bytes and remembers how many were asked for in each call.
struct TFixedBytes {
  std::vector<uint8_t> Bytes;
  // A pointer, because the call operator is const and must still record into the test's vector.
  // That vector has to outlive the generator.
  std::vector<std::size_t> *Requests;
  std::vector<uint8_t> operator()(std::size_t count) const {
    Requests->push_back(count);
    std::vector<uint8_t> r(count);
    // Starts over when the bytes run out, so a short pattern can fill a long request. Bytes must
    // not be empty, as the remainder would then divide by zero.
    for (std::size_t i = 0; i < count; ++i)
      r[i] = Bytes[i % Bytes.size()];
    return r;
  }
};

TPasswordGenerator MakeGenerator(bool capitals, bool numbers, bool special,
                                 std::vector<uint8_t> bytes, std::vector<std::size_t> &requests) {
  TPasswordGenerator generator(TFixedBytes{std::move(bytes), &requests});
  generator.UseCapitals = capitals;
  generator.UseNumbers = numbers;
  generator.UseSpecialChars = special;
  return generator;
}

TEST(PasswordGenerator, SwitchesStartOffAndCharacterSetsJoinInOrder) {
  TPasswordGenerator fresh;
  EXPECT_FALSE(fresh.UseSpecialChars || fresh.UseNumbers || fresh.UseCapitals);

  struct TCase {
    bool Capitals, Numbers, Special;
    std::string Set;
    std::size_t Count;
  };
  const TCase cases[] = {
      {false, false, false, Lower, 26},
      {true, false, false, Lower + Upper, 52},
      {true, true, false, Lower + Upper + Digits, 62},
      {false, true, true, Lower + Digits + Special, 59},
      {true, true, true, Lower + Upper + Digits + Special, 85},
  };
  for (const TCase &c : cases) {
    TPasswordGenerator generator;
    generator.UseCapitals = c.Capitals;
    generator.UseNumbers = c.Numbers;
    generator.UseSpecialChars = c.Special;
    EXPECT_EQ(generator.GetCharacterSet(), c.Set);
    EXPECT_EQ(CodePoints(generator.GetCharacterSet()), c.Count);
  }
}

TEST(PasswordGenerator, DrawsEachCharacterFromThreeOfFourLittleEndianBytes) {
  std::vector<std::size_t> requests;
  // Letters only (26): 1 -> b, 256 -> w, 65536 -> q, a set fourth byte is ignored, 2^24-1 -> n.
  auto lower =
      MakeGenerator(false, false, false,
                    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 255, 255, 255, 255, 0}, requests);
  // The remainders by hand: 256 - 9 * 26 = 22 is w, 65536 - 2520 * 26 = 16 is q, and 16777215 -
  // 645277 * 26 = 13 is n.
  EXPECT_EQ(lower.Generate(5), "bwqan");

  // All 85: 64 is the section sign (two bytes, one character), 84 the last one, 2^24-1 wraps to a.
  auto all = MakeGenerator(true, true, true,
                           {64, 0, 0, 0, 84, 0, 0, 0, 255, 255, 255, 7, 0, 1, 0, 0}, requests);
  const std::string password = all.Generate(4);
  // Letters and digits fill indexes 0 to 61, so 64 is the third special character. 16777215 is 85
  // * 197379 with no rest, hence a, and 256 - 3 * 85 = 1 gives b.
  EXPECT_EQ(password, "\u00a7|ab");
  EXPECT_EQ(password.size(), 5u);
  EXPECT_EQ(requests, (std::vector<std::size_t>{20, 16}));
}

TEST(PasswordGenerator, LongestPasswordTakesOneDrawOf512Bytes) {
  std::vector<std::size_t> requests;
  auto generator = MakeGenerator(true, true, true, {64, 0, 0, 0}, requests);
  const std::string password = generator.Generate(128);
  EXPECT_EQ(requests, std::vector<std::size_t>{512});
  EXPECT_EQ(CodePoints(password), 128u);
  EXPECT_EQ(password.size(), 256u); // every character a section sign
}

TEST(PasswordGenerator, LengthBelowOneIsTheCallersFault) {
  for (int32_t length : {0, -1}) {
    std::vector<std::size_t> requests;
    auto generator = MakeGenerator(false, false, false, {0}, requests);
    // Handlers are tried in order: the crypto type comes first, so such an error cannot slip
    // through as the expected one.
    try {
      generator.Generate(length);
      ADD_FAILURE() << "no error for length " << length;
    } catch (const EHushleafCrypto &) {
      ADD_FAILURE() << "a contract violation is not a crypto failure";
    } catch (const std::invalid_argument &e) {
      EXPECT_STREQ(e.what(), "Password length must be greater than 0");
    }
    // The length is checked before the source is asked for bytes.
    EXPECT_TRUE(requests.empty());
  }
}

TEST(PasswordGenerator, RandomSourceErrorsPassThrough) {
  TPasswordGenerator failing([](std::size_t) -> std::vector<uint8_t> {
    throw EHushleafCrypto(TCryptoFailure::RandomDeviceShort);
  });
  EXPECT_THROW(failing.Generate(8), EHushleafCrypto);
  // A source that falls short must not make us read past its bytes.
  TPasswordGenerator shortSource([](std::size_t count) { return std::vector<uint8_t>(count - 1); });
  // Eight characters need 32 bytes and this source returns 31.
  EXPECT_THROW(shortSource.Generate(8), EPasswordRandomShort);
}

TEST(PasswordGenerator, SystemSourceGivesCharactersOfTheSet) {
  TPasswordGenerator generator;
  generator.UseNumbers = true;
  const std::string password = generator.Generate(32);
  // Without the special characters the set is pure ASCII, so bytes and characters are the same
  // number.
  ASSERT_EQ(password.size(), 32u);
  EXPECT_EQ(password.find_first_not_of(Lower + Digits), std::string::npos) << password;
}

} // namespace
