// TSecret: holds a password's bytes and wipes every buffer it lets go of.
#include "core/crypto/usecret.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// What the hook saw of each buffer just before it was freed.
struct TWiped {
  std::size_t Size;
  bool Zero;
  // Lets a test compare whole lists, so the number and order of wipes count as well as size and
  // content.
  bool operator==(const TWiped &) const = default;
};
// Global because RecordWipe is a plain function and has no way to receive the fixture.
std::vector<TWiped> Wiped;

void RecordWipe(const char *data, std::size_t size) {
  Wiped.push_back({size, std::all_of(data, data + size, [](char c) { return c == 0; })});
}

class Secret : public testing::Test {
protected:
  Secret() {
    Wiped.clear();
    SetSecretWipeHook(&RecordWipe);
  }
  // Secrets local to a test body are destroyed before the fixture, so their wipes are still
  // recorded.
  ~Secret() override { SetSecretWipeHook(nullptr); }
};

TEST_F(Secret, HoldsTheBytesAsGiven) {
  // The length must be given: without it the string would end at the zero byte after p.
  const std::string text("p\0ss w\xC3\xB6rd", 10);
  const TSecret secret(text);
  EXPECT_EQ(secret.View(), text);
  EXPECT_EQ(secret.Size(), 10u);
  EXPECT_FALSE(secret.Empty());
  EXPECT_TRUE(secret.Equals(text));
  EXPECT_FALSE(secret.Equals("p"));
  EXPECT_FALSE(secret.Equals(std::string("p\0ss w\xC3\xB6rD", 10)));

  const TSecret none;
  EXPECT_TRUE(none.Empty());
  EXPECT_EQ(none.View(), "");
  EXPECT_TRUE(none.Equals(""));
}

TEST_F(Secret, EveryBufferIsZeroedBeforeItIsFreed) {
  {
    TSecret secret("hunter2");
    secret.Assign("longer password"); // the old buffer goes
    EXPECT_EQ(Wiped, (std::vector<TWiped>{{7, true}}));
    EXPECT_EQ(secret.View(), "longer password");
    secret.Clear();
    EXPECT_TRUE(secret.Empty());
    secret.Assign("last");
  } // destroyed
  // Clear wiped the 15 bytes and destruction the 4. The last Assign added no entry, as the secret
  // was empty by then.
  EXPECT_EQ(Wiped, (std::vector<TWiped>{{7, true}, {15, true}, {4, true}}));
}

TEST_F(Secret, MovingHandsTheBufferOverAndWipesTheOneReplaced) {
  TSecret first("first");
  TSecret second("second");
  const char *buffer = first.View().data();
  second = std::move(first);
  EXPECT_EQ(Wiped, (std::vector<TWiped>{{6, true}})); // "second" went
  EXPECT_EQ(second.View(), "first");
  EXPECT_EQ(second.View().data(), buffer); // no copy was made
  EXPECT_TRUE(first.Empty());              // NOLINT(bugprone-use-after-move): moved-from is empty

  TSecret third(std::move(second));
  EXPECT_EQ(third.View(), "first");
  EXPECT_TRUE(second.Empty()); // NOLINT(bugprone-use-after-move)
  // Move construction replaces no buffer, so the count stays at one.
  EXPECT_EQ(Wiped.size(), 1u);
}

TEST_F(Secret, AssigningItsOwnBytesKeepsThem) {
  TSecret secret("same");
  // The argument points into the secret's own buffer, so Assign has to copy it before it wipes;
  // the other order would store zeros.
  secret.Assign(secret.View());
  EXPECT_EQ(secret.View(), "same");
  secret.Assign(secret.View().substr(1, 2));
  EXPECT_EQ(secret.View(), "am");
  EXPECT_EQ(Wiped, (std::vector<TWiped>{{4, true}, {4, true}}));
}

} // namespace
