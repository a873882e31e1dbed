// Paths compared as Windows compares them: absolute and normal, without regard to letter case.
#include "platform/path_key.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace quendal {
namespace {

// Two paths are taken as the same file when their PathKey results are equal, while HasFolder tells
// a bare file name from one that names a place. CurrentFolder supplies the process's working
// directory, against which a bare name is expected to resolve.
std::string CurrentFolder() {
  char buffer[MAX_PATH];
  const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
  return std::string(buffer, n);
}

TEST(PathKeyWinTest, SpellingsOfOneFileShareAKey) {
  struct Case {
    std::string a, b;
    bool same;
  };
  // The test creates none of these files, so the keys cannot depend on their existence.
  for (const Case& c : std::vector<Case>{
           {"C:\\K\\Halter.par", "C:\\K\\Halter.par", true},
           {"C:\\K\\HALTER.PAR", "c:\\k\\halter.par", true},
           {"C:\\K\\x\\..\\Halter.par", "C:\\K\\Halter.par", true},
           {"C:/K/./Halter.par", "C:\\K\\Halter.par", true},
           {"Halter.par", CurrentFolder() + "\\halter.PAR", true},
           {"C:\\K\\Maß.par", "C:\\K\\MASS.par", false},  // folding is one letter for one
           {"C:\\K\\Ärger.par", "C:\\K\\ärger.par", true},
           {"C:\\K\\Halter.par", "C:\\K\\Halter.psm", false},
           {"C:\\K\\Halter.par", "D:\\K\\Halter.par", false},
       }) {
    SCOPED_TRACE(c.a + " | " + c.b);
    // Only equality is checked, so the form of the key may change freely.
    EXPECT_EQ(PathKey(c.a) == PathKey(c.b), c.same);
  }
}

TEST(PathKeyWinTest, ABackslashASlashOrADriveMakesAFolder) {
  EXPECT_TRUE(HasFolder("C:\\K\\Halter.par"));
  EXPECT_TRUE(HasFolder("\\\\server\\K\\Halter.par"));
  EXPECT_TRUE(HasFolder("K/Halter.par"));
  // No separator here: the colon alone counts, since the name is relative to drive C's own current
  // folder.
  EXPECT_TRUE(HasFolder("C:Halter.par"));
  EXPECT_FALSE(HasFolder("Teil1.par"));
}

}  // namespace
}  // namespace quendal
