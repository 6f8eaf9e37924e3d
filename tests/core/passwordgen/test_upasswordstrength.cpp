/*
 * Checks the password estimate and the levels made from it. EstimatePasswordStrength returns a
 * level and a number of bits; fixed samples pin the level, and growing prefixes of one string show
 * that the bits do not fall. IsWeakPassword then draws the line between Weak and Fair.
 */
#include "core/passwordgen/upasswordstrength.h"

#include <gtest/gtest.h>

namespace {

TEST(PasswordStrength, LevelsFollowZxcvbnsEstimate) {
  const struct {
    const char *Password;
    TPasswordStrength Level;
  } cases[] = {
      {"", TPasswordStrength::VeryWeak},
      {"a", TPasswordStrength::VeryWeak},
      {"password", TPasswordStrength::VeryWeak},
      {"qwertzuiop", TPasswordStrength::VeryWeak},  // a keyboard row
      {"Sommer2024!", TPasswordStrength::VeryWeak}, // a word, a year, a sign
      {"Tr0ub4dor&3", TPasswordStrength::Fair},
      {"correct horse battery staple", TPasswordStrength::Strong},
      {"x7#Kp2!qL9@vR4$mW8^z", TPasswordStrength::VeryStrong},
  };
  for (const auto &c : cases) {
    const TStrengthEstimate estimate = EstimatePasswordStrength(c.Password);
    // The bits go into the message, to show how far a sample is from the expected level.
    EXPECT_EQ(estimate.Level, c.Level) << c.Password << ": " << estimate.Bits << " bits";
  }
}

TEST(PasswordStrength, LongerRandomPasswordsNeverScoreLower) {
  const std::string random = "b7Kq2mZp4Tx9Wc3Rf8Yh";
  // Below zero, so that an estimate of 0 bits for the first prefix passes.
  double last = -1;
  for (std::size_t n = 1; n <= random.size(); ++n) {
    const double bits = EstimatePasswordStrength(random.substr(0, n)).Bits;
    EXPECT_GE(bits, last) << n;
    last = bits;
  }
}

TEST(PasswordStrength, OnlyTheTwoLowestLevelsAreWeak) {
  EXPECT_TRUE(IsWeakPassword(TPasswordStrength::VeryWeak));
  EXPECT_TRUE(IsWeakPassword(TPasswordStrength::Weak));
  EXPECT_FALSE(IsWeakPassword(TPasswordStrength::Fair));
  EXPECT_FALSE(IsWeakPassword(TPasswordStrength::Strong));
  EXPECT_FALSE(IsWeakPassword(TPasswordStrength::VeryStrong));
}

} // namespace
