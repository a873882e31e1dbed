// A request that replaces an old output file: whatever the host leaves behind when it fails, a
// part of a file included, the old file is back under its name and no moved-aside copy stays.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "export/set_aside.h"
#include "support/temp_files.h"

namespace quendal::testing {
namespace {

std::map<std::string, std::string> FilesIn(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::u8string name = e.path().filename().u8string();
    files[std::string(name.begin(), name.end())] = ReadFile(e.path());
  }
  return files;
}

TEST(ReplacingRequest, TheOldFileIsBackUnlessTheNewOneIsWritten) {
  struct Case {
    const char* label;
    const char* writes;  // what the host leaves at the name, or nothing
    bool written;        // what the request reports
    const char* left;    // the file under the name afterwards
  };
  const Case cases[] = {
      {"written", "new", true, "new"},
      {"a part of the file, then the failure", "part", false, "old"},
      {"nothing written", nullptr, false, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TempFolder temp;
    const std::string path = temp / "Bilder/Halter_par.jpg";
    temp.Write("Bilder/Halter_par.jpg", "old");
    bool oldWasAside = false;
    const Result<bool> result = RequestReplacing(RealPlatform(), path, true, [&] {
      oldWasAside = !fs::exists(PathFromUtf8(path));
      if (c.writes) WriteFile(PathFromUtf8(path), c.writes);
      return c.written;
    });
    ASSERT_TRUE(result);
    EXPECT_EQ(result.value(), c.written);
    EXPECT_TRUE(oldWasAside);
    EXPECT_EQ(FilesIn(temp.path() / "Bilder"),
              (std::map<std::string, std::string>{{"Halter_par.jpg", c.left}}));
  }
}

}  // namespace
}  // namespace quendal::testing
