#include "core/passwordgen/upasswordstrength.h"
#include "core/security/uwipe.h"

#include <string.h>
#include <string>
#include <zxcvbn.h>

namespace {

// Bits of guessing work, for a notebook file that an attacker can try passwords on offline at
// the speed PBKDF2 with 100000 rounds allows: under 40 bits falls to one machine in days.
constexpr double WeakBits = 25, FairBits = 40, StrongBits = 65, VeryStrongBits = 100;

} // namespace

TStrengthEstimate EstimatePasswordStrength(std::string_view password) {
  TStrengthEstimate estimate;
  if (password.empty())
    return estimate;
  std::string text(password); // zxcvbn wants a terminated string
  estimate.Bits = ZxcvbnMatch(text.c_str(), nullptr, nullptr);
  SecureWipe(text.data(), text.size());
  if (estimate.Bits >= VeryStrongBits)
    estimate.Level = TPasswordStrength::VeryStrong;
  else if (estimate.Bits >= StrongBits)
    estimate.Level = TPasswordStrength::Strong;
  else if (estimate.Bits >= FairBits)
    estimate.Level = TPasswordStrength::Fair;
  else if (estimate.Bits >= WeakBits)
    estimate.Level = TPasswordStrength::Weak;
  return estimate;
}

bool IsWeakPassword(TPasswordStrength level) {
  return level < TPasswordStrength::Fair;
}
