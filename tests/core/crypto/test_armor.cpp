// The armored text: its exact lines, and what the reader accepts and refuses.

#include "cryptotestsupport.h"
#include "support/tempdir.h"

using namespace hushleaf::crypto;

namespace {

const std::string BeginFile = "-----BEGIN ENCRYPTED FILE-----";
const std::string BeginMessage = "-----BEGIN ENCRYPTED MESSAGE-----";
// Both variants close with this MESSAGE line, also the one that begins with FILE; the reader
// refuses a FILE end line.
const std::string EndLine = "-----END ENCRYPTED MESSAGE-----";

// Keeps the piece after the last line break even when it is empty: "a\n" gives "a" and "". A break
// after the end line would therefore show up as one line too many.
std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos)
      return lines;
    start = nl + 1;
  }
}

// Turns the outcome into text so that a table can compare it: an accepted input gives "no error",
// which matches no expected message. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::string &armored, const std::string &password) {
  try {
    DecryptArmored(armored, password);
  } catch (const EHushleafCrypto &e) {
    return e.what();
  }
  return "no error";
}

// The search goes on behind the inserted text, so a replacement may contain what it replaces.
// Turning "\n" into "\r\n" would otherwise find the same break again without end.
std::string Replace(std::string text, const std::string &from, const std::string &to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// A length that is a multiple of the width must not end with a break. The armor puts its own break
// before the end line, and a second one would leave a blank line there.
TEST(Armor, WrapLinesCutsAtTheWidthWithoutTrailingBreak) {
  EXPECT_EQ(WrapLines("", 64), "");
  EXPECT_EQ(WrapLines("abcdef", 3), "abc\ndef");
  EXPECT_EQ(WrapLines("abcdefg", 3), "abc\ndef\ng");
  EXPECT_EQ(WrapLines("ab", 3), "ab");
}

TEST(Armor, BodyLineLengthsFollowThePayloadSize) {
  struct TCase {
    std::string Plaintext;
    std::vector<std::size_t> BodyLines;
  };
  // 45-byte payload: 60 characters; 48 bytes: exactly 64; 49 bytes: 64 and 4.
  const TCase cases[] = {{"", {60}}, {"abc", {64}}, {"abcd", {64, 4}}};
  for (const TCase &c : cases) {
    const auto lines = Lines(EncryptArmoredMessage(c.Plaintext, "pw"));
    // The 5 stands for the four lines ahead of the body and the end line, so "abcd" with two body
    // lines gives 7. The assertion stops the test before the indexing below could run past the
    // vector.
    ASSERT_EQ(lines.size(), 5 + c.BodyLines.size()) << c.Plaintext;
    EXPECT_EQ(lines[0], BeginMessage);
    EXPECT_EQ(lines[1], "Version: Hushleaf 1.2.0");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "-----BEGIN-----");
    for (std::size_t i = 0; i < c.BodyLines.size(); ++i)
      EXPECT_EQ(lines[4 + i].size(), c.BodyLines[i]) << c.Plaintext << " line " << i;
    EXPECT_EQ(lines.back(), EndLine);
  }
}

TEST(Armor, BothVariantsEndWithTheEndLineAndDecrypt) {
  const std::string file = EncryptArmoredFile("<notes/>", "pw");
  const std::string message = EncryptArmoredMessage("<notes/>", "pw");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(file.rfind(BeginFile + "\n", 0), 0u);
  EXPECT_EQ(message.rfind(BeginMessage + "\n", 0), 0u);
  for (const std::string &armored : {file, message}) {
    EXPECT_EQ(armored.substr(armored.size() - EndLine.size()), EndLine);
    EXPECT_EQ(armored.find('\r'), std::string::npos);
    EXPECT_EQ(DecryptArmored(armored, "pw"), "<notes/>");
  }
  // The begin line is never examined: a file's text opens as a message and back.
  EXPECT_EQ(DecryptArmored(Replace(file, BeginFile, BeginMessage), "pw"), "<notes/>");
  EXPECT_EQ(DecryptArmored(Replace(message, BeginMessage, BeginFile), "pw"), "<notes/>");
}

// With a fixed random device the salt and IV repeat, so the armored text that is built in one
// buffer can be compared byte for byte with the plain composition of its parts.
class FixedRandom : public ::testing::Test {
protected:
  void SetUp() override {
    // All bytes are equal, so salt and IV come out the same wherever in the file they are read.
    WriteWholeFile(FDir.File("device"), std::string(64, '\x5a'));
    SetRandomDevicePath(FDir.File("device"));
  }
  // The device path outlives the fixture; left alone, it would point later tests at a file that is
  // deleted with FDir.
  void TearDown() override { SetRandomDevicePath("/dev/urandom"); }
  TTempDir FDir;
};

TEST_F(FixedRandom, ArmorEqualsItsPartsForEveryBodyLength) {
  // The sizes cover every remainder of the payload against the 3-byte groups and 48-byte lines.
  std::vector<std::size_t> sizes;
  // The payload is 45 bytes longer than the text, so these sizes give 45 to 164 bytes: each
  // remainder against 48 occurs at least twice, with bodies of one to four lines.
  for (std::size_t n = 0; n < 120; ++n)
    sizes.push_back(n);
  sizes.push_back(100000);
  for (const std::size_t n : sizes) {
    const auto bytes = PatternBytes(n, uint32_t(n));
    const std::string plain(bytes.begin(), bytes.end());
    // EncryptPayload and BuildArmor encrypt separately and can agree only because both draw the
    // same salt and IV.
    const std::string expected = BeginFile + "\nVersion: Hushleaf 1.2.0\n\n-----BEGIN-----\n" +
                                 WrapLines(EncryptPayload("pw", plain), 64) + "\n" + EndLine;
    ASSERT_EQ(BuildArmor(BeginFile, plain, "pw"), expected) << n;
  }
}

// The std::string(...) temporaries select the rvalue overloads, while the named string goes to the
// copying ones and stays intact for the next check.
TEST(Armor, RvalueReaderAndProofAgreeWithTheCopyingReader) {
  const std::string plain = std::string(5000, 'n') + " Grüße";
  const std::string armored = EncryptArmoredFile(plain, "pw");
  EXPECT_EQ(DecryptArmored(std::string(armored), "pw"), plain);
  EXPECT_EQ(DecryptArmored(std::string(Replace(armored, "\n", "\r\n  ")), "pw"), plain);
  EXPECT_TRUE(ArmoredOpensTo(armored, "pw", plain));
  EXPECT_TRUE(ArmoredOpensTo(std::string(armored), "pw", plain));
  // The candidates are one byte longer, one byte shorter, empty, and of equal length with a
  // different first byte. The last would slip past a comparison of lengths alone.
  for (const std::string &other :
       {plain + "x", plain.substr(1), std::string(), "x" + plain.substr(1)}) {
    EXPECT_FALSE(ArmoredOpensTo(armored, "pw", other)) << other.size();
    EXPECT_FALSE(ArmoredOpensTo(std::string(armored), "pw", other)) << other.size();
  }
  EXPECT_TRUE(ArmoredOpensTo(EncryptArmoredMessage("", "pw"), "pw", ""));
  const struct {
    const char *Name;
    std::string Text;
    const char *Message;
  } failures[] = {
      {"wrong password", armored,
       "Decryption failed: wrong password or corrupted data (tag mismatch)"},
      {"no markers", "abc", "Missing encryption headers"},
      {"empty body", "-----BEGIN-----\n\n" + EndLine, "No encrypted content found"},
  };
  for (const auto &f : failures) {
    // Only the first case carries the intact armored text, so only that one gets the wrong
    // password; the others must fail on their text.
    const std::string password = f.Text == armored ? "wrong" : "pw";
    // Form 0 is the rvalue reader, 1 the copying proof and 2 the rvalue proof. The proof answers
    // false only for a different plaintext; a text that cannot be opened must raise there too.
    for (int form = 0; form < 3; ++form) {
      try {
        if (form == 0)
          DecryptArmored(std::string(f.Text), password);
        else if (form == 1)
          ArmoredOpensTo(f.Text, password, plain);
        else
          ArmoredOpensTo(std::string(f.Text), password, plain);
        ADD_FAILURE() << f.Name << " form " << form << " did not raise";
      } catch (const EHushleafCrypto &e) {
        EXPECT_STREQ(e.what(), f.Message) << f.Name << " form " << form;
      }
    }
  }
}

class ArmorReader : public ::testing::Test {
protected:
  // Encrypts once for the whole suite, so tests must work on copies, as Replace does by taking its
  // text by value. The 208 bytes of plaintext make a 253-byte payload, which is 340 characters on
  // six lines.
  static void SetUpTestSuite() {
    // Long enough for several body lines.
    FPlaintext = std::string(200, 'x') + " Grüße";
    FArmored = EncryptArmoredFile(FPlaintext, "pw");
  }
  static std::string FPlaintext, FArmored;
};
std::string ArmorReader::FPlaintext, ArmorReader::FArmored;

TEST_F(ArmorReader, ToleratesLineEndsIndentsBlankLinesAndSurroundingText) {
  // Replace changes the breaks around the markers as well as those in the body. The stray body
  // marker behind the end line checks that the first one counts; starting from the last would
  // leave no body.
  const struct {
    const char *Name;
    std::string Text;
  } cases[] = {
      {"CR LF", Replace(FArmored, "\n", "\r\n")},
      {"indented", Replace(FArmored, "\n", "\n  \t")},
      {"blank lines", Replace(FArmored, "\n", "\n\n \n")},
      {"text around", "Dear reader,\nhere it is:\n" + FArmored + "\nregards\n-----BEGIN-----"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(DecryptArmored(c.Text, "pw"), FPlaintext) << c.Name;
}

TEST_F(ArmorReader, RefusesMissingMarkersAndEmptyBodies) {
  // 15 is the length of the marker, which the begin line does not match because a space follows
  // its BEGIN. The rest still includes its own end line, so "end before begin" has a complete body
  // after the leading end line and must be refused all the same.
  const std::string body = FArmored.substr(FArmored.find("-----BEGIN-----") + 15);
  // The cut after 12 characters leaves "-----BEGIN E", which has no body marker yet but must still
  // be reported as cut short. "QUJD" is a whole base64 group, so it shifts the payload by three
  // bytes and the version is read as 0x41, which is 65.
  const struct {
    const char *Name;
    std::string Text;
    const char *Message;
  } cases[] = {
      {"FILE end line", Replace(FArmored, EndLine, "-----END ENCRYPTED FILE-----"),
       "Missing encryption headers"},
      {"no body marker", Replace(FArmored, "-----BEGIN-----\n", ""), "Missing encryption headers"},
      {"nothing", "", "Missing encryption headers"},
      // A text of ours that stops early anywhere (a copy that did not finish) is cut short.
      {"cut in the middle", FArmored.substr(0, FArmored.size() / 2),
       "The encrypted text is cut short: its end is missing"},
      {"cut in the first line", FArmored.substr(0, 12),
       "The encrypted text is cut short: its end is missing"},
      {"cut in the end line", FArmored.substr(0, FArmored.size() - 5) + "\n",
       "The encrypted text is cut short: its end is missing"},
      {"cut right after the body marker", FArmored.substr(0, FArmored.find("-----BEGIN-----") + 15),
       "The encrypted text is cut short: its end is missing"},
      {"end before begin", EndLine + "\n-----BEGIN-----\n" + body, "No encrypted content found"},
      {"only white space", "-----BEGIN-----\n \t\r\n\n" + EndLine, "No encrypted content found"},
      {"markers touching", "-----BEGIN-----" + EndLine, "No encrypted content found"},
      // Payload errors come through unchanged: "QUJD" puts the byte 0x41 first.
      {"damaged body", Replace(FArmored, "-----BEGIN-----\n", "-----BEGIN-----\nQUJD"),
       "Unsupported format version: 65"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(ErrorOf(c.Text, "pw"), c.Message) << c.Name;
  // The markers and body are intact here, so the failure can come only from the tag check.
  EXPECT_EQ(ErrorOf(FArmored, "wrong"),
            "Decryption failed: wrong password or corrupted data (tag mismatch)");
}

} // namespace
