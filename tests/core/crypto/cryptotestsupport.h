/*
 * Converts between hex text and bytes, makes repeatable filler data, and keeps one crypto path
 * selected while a test runs. A suite derives from the fixture, writes its cases with TEST_P and
 * is then handed to the macro, which creates one instance per supported path and names it after
 * that path. Without the macro call the suite's cases have no parameter to run with.
 */
#pragma once
// Helpers for the crypto tests: hex conversion and a fixture that runs each test once per
// implementation path this CPU supports.

#include "core/crypto/ucryptopaths.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

inline std::vector<uint8_t> FromHex(const std::string &hex) {
  std::vector<uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::string ToHex(const uint8_t *data, std::size_t length) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    out += digits[data[i] >> 4];
    out += digits[data[i] & 15];
  }
  return out;
}
template <typename C> std::string ToHex(const C &bytes) {
  return ToHex(bytes.data(), bytes.size());
}

inline std::vector<uint8_t> Bytes(const std::string &s) {
  return {s.begin(), s.end()};
}

// Deterministic filler so that failures can be reproduced.
inline std::vector<uint8_t> PatternBytes(std::size_t n, uint32_t seed) {
  std::vector<uint8_t> out(n);
  // The + 1 keeps seed 0 from starting the xorshift at zero, a state it could never leave.
  uint32_t x = seed * 2654435761u + 1;
  for (auto &b : out) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = uint8_t(x);
  }
  return out;
}

class TCryptoPathTest : public ::testing::TestWithParam<hushleaf::crypto::TCryptoPath> {
protected:
  // The optional ties the scope to SetUp and TearDown instead of to the lifetime of the fixture
  // object.
  void SetUp() override { FScope.emplace(GetParam()); }
  void TearDown() override { FScope.reset(); }

private:
  std::optional<hushleaf::crypto::TCryptoPathScope> FScope;
};

#define HUSHLEAF_INSTANTIATE_FOR_EVERY_PATH(Suite)                                                 \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      EveryPath, Suite, ::testing::ValuesIn(hushleaf::crypto::SupportedCryptoPaths()),             \
      [](const ::testing::TestParamInfo<hushleaf::crypto::TCryptoPath> &path) {                    \
        return std::string(hushleaf::crypto::CryptoPathName(path.param));                          \
      })
