#include "export/set_aside.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_files.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

// What an earlier run left beside a file it was replacing when it was killed: the file itself
// (or not), its hidden copies by the names they were taken in, and anything else in the way.
TEST(LeftCopiesTest, ACopyComesBackWhenTheFileIsMissingAndGoesWhenItIsThere) {
  const struct {
    const char* label;
    std::optional<std::string> file;
    std::vector<std::optional<std::string>> copies;  // by name; none: a folder of that name
    std::optional<std::string> fileAfter;
    std::vector<bool> copiesLeft;
  } cases[] = {
      {"nothing left", std::nullopt, {}, std::nullopt, {}},
      {"the file missing: its copy is the old file", std::nullopt, {"alt"}, "alt", {false}},
      {"the file there: the copy is stale", "neu", {"alt"}, "neu", {false}},
      {"two copies, the file missing: the newer one back", std::nullopt, {"älter", "alt"}, "alt", {false, false}},
      {"two copies, the file there", "neu", {"älter", "alt"}, "neu", {false, false}},
      {"a folder in a copy's name is nobody's copy", std::nullopt, {std::nullopt, "alt"}, "alt", {true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    TestPlatform platform;
    const std::string file = temp / "Halter_par.jpg";
    const auto copy = [&](std::size_t i) {
      std::string name = ".Halter_par.jpg.quendal-alt";
      if (i > 0) name += '-' + std::to_string(i);
      return temp / name;
    };
    if (c.file) WriteFile(file, *c.file);
    for (std::size_t i = 0; i < c.copies.size(); ++i) {
      if (c.copies[i]) {
        WriteFile(copy(i), *c.copies[i]);
      } else {
        fs::create_directories(copy(i));
      }
    }
    EXPECT_EQ(WouldPutBackLeftCopy(platform, file), !c.file && !c.copies.empty());
    SettleLeftCopies(platform, file);
    EXPECT_EQ(fs::exists(file), c.fileAfter.has_value());
    if (c.fileAfter) {
      EXPECT_EQ(ReadFile(file), *c.fileAfter);
    }
    for (std::size_t i = 0; i < c.copies.size(); ++i) EXPECT_EQ(fs::exists(copy(i)), c.copiesLeft[i]) << i;
    EXPECT_FALSE(WouldPutBackLeftCopy(platform, file));
  }
}

// Names taken by what cannot be tidied (folders) never make a replacement fail: the old file
// goes aside under the first name free, and is deleted once the new one is written.
TEST(LeftCopiesTest, NamesAllTakenStillLeaveAFreshOne) {
  TempFolder temp;
  TestPlatform platform;
  const std::string file = temp / "Halter_par.jpg";
  WriteFile(file, "alt");
  fs::create_directories(temp.path() / ".Halter_par.jpg.quendal-alt");
  for (int i = 1; i <= 120; ++i) {
    std::string name = ".Halter_par.jpg.quendal-alt-";
    name += std::to_string(i);
    fs::create_directories(temp.path() / name);
  }
  std::string seenAside;
  Result<bool> written = RequestReplacing(platform, file, true, [&] {
    seenAside = ReadFile(temp.path() / ".Halter_par.jpg.quendal-alt-121");
    WriteFile(file, "neu");
    return true;
  });
  ASSERT_TRUE(written);
  EXPECT_TRUE(written.value());
  EXPECT_EQ(seenAside, "alt");
  EXPECT_EQ(ReadFile(file), "neu");
  EXPECT_FALSE(fs::exists(temp.path() / ".Halter_par.jpg.quendal-alt-121"));
  EXPECT_TRUE(platform.messages.empty());
}

}  // namespace
}  // namespace quendal::testing
