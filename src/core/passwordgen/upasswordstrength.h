#pragma once
// How hard a password would be to guess, as zxcvbn estimates it (dictionary words, names, keyboard
// patterns, dates, repeats and sequences all count for little), in five steps for the user.

#include <string_view>

enum class TPasswordStrength { VeryWeak, Weak, Fair, Strong, VeryStrong };

struct TStrengthEstimate {
  double Bits = 0; // zxcvbn's entropy estimate: log2 of the guesses needed
  TPasswordStrength Level = TPasswordStrength::VeryWeak;
};

// password: UTF-8. The copy made for zxcvbn is wiped before this returns.
TStrengthEstimate EstimatePasswordStrength(std::string_view password);

// Below Fair: the set-password dialog asks before it takes such a password.
bool IsWeakPassword(TPasswordStrength level);
