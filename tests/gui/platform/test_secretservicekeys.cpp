// The Secret Service key store where no service answers (the usual test machine): nothing is
// kept, nothing found, and no call hangs or starts a bus of its own.
#include "gui/platform/usecretservicekeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

class TBusAddress {
public:
  explicit TBusAddress(const char *address) {
    if (const char *old = std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      FOld = old;
    if (address)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", address, 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }
  ~TBusAddress() {
    if (FOld)
      ::setenv("DBUS_SESSION_BUS_ADDRESS", FOld->c_str(), 1);
    else
      ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  }

private:
  std::optional<std::string> FOld;
};

TEST(SecretServiceKeys, WithoutAServiceNothingIsKeptOrFound) {
  for (const char *address :
       {static_cast<const char *>(nullptr), "", "unix:path=/nonexistent/hushleaf-test-bus"}) {
    SCOPED_TRACE(address ? address : "(unset)");
    const TBusAddress bus(address);
    TSecretServiceKeys keys;
    EXPECT_FALSE(keys.Store("0123456789abcdef", TSecret("k")));
    EXPECT_FALSE(keys.Lookup("0123456789abcdef").has_value());
    keys.Remove("0123456789abcdef"); // says nothing, raises nothing
  }
}

} // namespace
