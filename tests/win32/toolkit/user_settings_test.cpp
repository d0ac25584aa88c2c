// The user's settings as bytes: what is written reads back whole, and a value of another type,
// or longer than the reader takes, is no value.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "toolkit/UserSettings.h"

namespace {

constexpr const wchar_t* kName = L"UserSettingsTestBytes";

struct RemovedAfter {
  RemovedAfter() { tk::deleteUserValue(kName); }
  ~RemovedAfter() { tk::deleteUserValue(kName); }
};

TEST(UserSettingsBytes, ReadBackWholeAndNothingElseReadsAsBytes) {
  RemovedAfter removed;
  EXPECT_FALSE(tk::readUserBinary(kName, 64)) << "no value yet";

  const std::string bytes("NW\0\xff\x01 bytes", 10);
  ASSERT_TRUE(tk::writeUserBinary(kName, bytes));
  EXPECT_EQ(tk::readUserBinary(kName, 64), bytes);
  EXPECT_EQ(tk::readUserBinary(kName, 10), bytes) << "exactly as long as the reader takes";
  EXPECT_FALSE(tk::readUserBinary(kName, 9)) << "longer than the reader takes";

  ASSERT_TRUE(tk::writeUserDword(kName, 7));
  EXPECT_FALSE(tk::readUserBinary(kName, 64)) << "a number is no bytes";

  tk::deleteUserValue(kName);
  EXPECT_FALSE(tk::readUserBinary(kName, 64));
}

}  // namespace
