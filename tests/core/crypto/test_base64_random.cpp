// Base64 encoder and lenient decoder; the random source and its failures.

#include "cryptotestsupport.h"
#include "support/tempdir.h"

#include <cstring>
#include <dirent.h>
#include <set>
#include <system_error>

using namespace hushleaf::crypto;

namespace {

// RFC 4648 section 10.
const std::pair<const char *, const char *> Rfc4648[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"}};

// The codec runs on every path: the Wide path encodes and decodes whole 64-character lines on
// 512-bit registers and leaves the rest to the portable code.
class Base64Test : public TCryptoPathTest {};

TEST_P(Base64Test, Rfc4648VectorsBothWays) {
  for (const auto &[plain, encoded] : Rfc4648) {
    EXPECT_EQ(Base64Encode(Bytes(plain)), encoded);
    EXPECT_EQ(Base64Decode(encoded), Bytes(plain)) << encoded;
  }
}

TEST_P(Base64Test, EveryLengthRoundTripsAlsoWithNoise) {
  for (std::size_t n = 0; n < 300; ++n) {
    const auto data = PatternBytes(n, uint32_t(n) + 7);
    const std::string text = Base64Encode(data);
    ASSERT_EQ(Base64Decode(text), data) << n;
    std::string noisy;
    for (std::size_t i = 0; i < text.size(); ++i)
      noisy += (i % 13 == 0 ? "\n" : "") + std::string(1, text[i]) + (i % 29 == 1 ? " *\t" : "");
    ASSERT_EQ(Base64Decode(noisy), data) << n;
  }
}

TEST_P(Base64Test, DecodesInPlaceAndWrapsLines) {
  for (std::size_t n = 0; n < 200; n += 7) {
    const auto data = PatternBytes(n, uint32_t(n) + 3);
    const std::string text = Base64Encode(data);
    // In place, and into the same buffer with the text behind the output, with line breaks.
    std::string buffer = text;
    ASSERT_EQ(
        Base64DecodeTo(buffer.data(), buffer.size(), reinterpret_cast<uint8_t *>(buffer.data())),
        n);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(n)), data) << n;
    buffer = "-----" + WrapLines(text, 64);
    ASSERT_EQ(Base64DecodeTo(buffer.data() + 5, buffer.size() - 5,
                             reinterpret_cast<uint8_t *>(buffer.data())),
              n);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(n)), data) << n;
    for (const std::size_t width : {4u, 7u, 64u}) {
      std::string lines(text.size() + text.size() / width + 1, '?');
      char *end = Base64EncodeLines(data.data(), data.size(), lines.data(), width);
      lines.resize(std::size_t(end - lines.data()));
      EXPECT_EQ(lines, WrapLines(text, int(width))) << n << " width " << width;
    }
  }
}

TEST_P(Base64Test, LenientDecoding) {
  const struct {
    const char *Text;
    const char *Plain;
  } cases[] = {
      {"Zm9v\nYmFy", "foobar"},    // line break skipped
      {"Zm9v!!YmFy", "foobar"},    // other characters skipped
      {"Zm8=Zm9v", "fo"},          // the data ends at the group with "="
      {"Zm9vYg==garbage", "foob"}, // nothing after the padded group
      {"Zm9vYg", "foob"},          // missing padding: the trailing group as if padded
      {"Zm9vY", "foo"},            // a single leftover character gives no byte
      {"=Zm9v", ""},               // "=" opening the first group ends at once
      {"\xff\x80Zm9v\x01", "foo"}, // bytes outside ASCII are skipped too
  };
  for (const auto &c : cases)
    EXPECT_EQ(Base64Decode(c.Text), Bytes(c.Plain)) << c.Text;
}

// Armor-like text of lines of 64 with damage at random places: other characters, a stray "=",
// carriage returns, bytes above ASCII, short lines. Every path decodes it to the baseline's bytes,
// and encodes the clean data to the baseline's lines, also when the text shares one buffer with
// the data behind it as the armor builds it.
TEST_P(Base64Test, EveryPathGivesTheBaselineBytesOnDamagedLines) {
  const char noise[] = {'\r', '\n', ' ', '*', '=', '\x80', '\xff', '-', '\t'};
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    const std::size_t n = 48 * (seed % 7) + (seed * 37) % 2000;
    const auto data = PatternBytes(n, seed);
    const std::string wrapped = WrapLines(Base64Encode(data), 64);
    std::string text;
    uint32_t x = seed * 2654435761u;
    for (const char c : wrapped) {
      x = x * 1103515245u + 12345u;
      // Most texts get a little damage, a few none at all.
      if (seed % 5 != 0 && (x >> 16) % 97 == 0)
        text += noise[(x >> 8) % sizeof noise];
      if (seed % 11 == 0 && c == '\n' && (x >> 20) % 3 == 0)
        text += '\r';
      text += c;
    }
    std::vector<uint8_t> expected;
    std::string expectedLines(wrapped.size() + 1, '?');
    {
      TCryptoPathScope baseline(TCryptoPath::Baseline);
      expected = Base64Decode(text);
      expectedLines.resize(
          std::size_t(Base64EncodeLines(data.data(), data.size(), expectedLines.data(), 64) -
                      expectedLines.data()));
    }
    EXPECT_EQ(Base64Decode(text), expected) << "seed " << seed;
    ASSERT_EQ(expectedLines, wrapped) << "seed " << seed;

    std::string lines(wrapped.size() + 1, '?');
    lines.resize(
        std::size_t(Base64EncodeLines(data.data(), data.size(), lines.data(), 64) - lines.data()));
    EXPECT_EQ(lines, wrapped) << "seed " << seed;
    // The armor's layout: the data at the tail of the buffer the lines are written into.
    std::string shared(wrapped.size() + 32, '\0');
    std::memcpy(shared.data() + shared.size() - n, data.data(), n);
    char *end = Base64EncodeLines(
        reinterpret_cast<const uint8_t *>(shared.data()) + shared.size() - n, n, shared.data(), 64);
    EXPECT_EQ(std::string(shared.data(), end), wrapped) << "seed " << seed;
  }
}

std::set<std::string> OpenDescriptors() {
  std::set<std::string> fds;
  if (DIR *d = opendir("/proc/self/fd")) {
    while (dirent *e = readdir(d))
      fds.insert(e->d_name);
    closedir(d);
  }
  return fds;
}

class RandomSource : public ::testing::Test {
protected:
  void TearDown() override { SetRandomDevicePath("/dev/urandom"); }
  TTempDir FDir;
};

TEST_F(RandomSource, GivesTheCountAskedAndDifferentBytesEachCall) {
  const auto a = RandomBytes(32), b = RandomBytes(32);
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_EQ(RandomBytes(2048).size(), 2048u);
}

TEST_F(RandomSource, ZeroBytesOpensNothing) {
  SetRandomDevicePath(FDir.File("missing-device"));
  EXPECT_TRUE(RandomBytes(0).empty());
}

TEST_F(RandomSource, MissingDeviceIsAFileErrorNotACryptoFailure) {
  SetRandomDevicePath(FDir.File("missing-device"));
  EXPECT_THROW(
      {
        try {
          RandomBytes(16);
        } catch (const EHushleafCrypto &) {
          ADD_FAILURE() << "an unopenable device is not a crypto failure";
        }
      },
      std::system_error);
}

TEST_F(RandomSource, ShortReadRaisesAndClosesTheDevice) {
  const std::string device = FDir.File("short-device");
  WriteWholeFile(device, "12345");
  SetRandomDevicePath(device);
  const auto before = OpenDescriptors();
  try {
    RandomBytes(16);
    ADD_FAILURE() << "a short read was accepted";
  } catch (const EHushleafCrypto &e) {
    EXPECT_STREQ(e.what(), "/dev/urandom read failed");
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace

HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(Base64Test);
