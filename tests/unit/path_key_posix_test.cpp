// Paths compared as POSIX compares them: absolute and normal, letter case exact.
#include "platform/path_key.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quendal {
namespace {

TEST(PathKeyPosixTest, SpellingsOfOneFileShareAKeyAndLetterCaseTellsFilesApart) {
  // A relative name is completed with the working directory, so the expected key has to be built
  // from it at run time.
  const std::string here = std::filesystem::current_path().string();
  struct Case {
    std::string a, b;
    bool same;
  };
  for (const Case& c : std::vector<Case>{
           {"/K/Halter.par", "/K/Halter.par", true},
           {"/K/x/../Halter.par", "/K/Halter.par", true},
           {"/K/./Halter.par", "/K//Halter.par", true},
           {"Halter.par", here + "/Halter.par", true},
           {"/K/HALTER.PAR", "/K/Halter.par", false},
           {"/K/Halter.par", "/K/Halter.psm", false},
           {"/K/a\\..\\Halter.par", "/K/Halter.par", false},  // a backslash is a name character here
       }) {
    SCOPED_TRACE(c.a + " | " + c.b);
    // Comparing the two keys first and then the result lets one table hold equal and unequal
    // pairs.
    EXPECT_EQ(PathKey(c.a) == PathKey(c.b), c.same);
  }
  EXPECT_EQ(PathKey("/K/x/../Halter.par"), "/K/Halter.par");
  EXPECT_EQ(PathKey(""), "");
  // The explicit length 6 keeps the zero byte and the b behind it; such a text comes back
  // unchanged.
  EXPECT_EQ(PathKey(std::string("/K/a\0b", 6)), std::string("/K/a\0b", 6));
}

TEST(PathKeyPosixTest, OnlyASlashMakesAFolder) {
  EXPECT_TRUE(HasFolder("/K/Halter.par"));
  EXPECT_TRUE(HasFolder("K/Halter.par"));
  EXPECT_FALSE(HasFolder("Teil1.par"));
  // A backslash is an ordinary name character here, so this is a bare file name.
  EXPECT_FALSE(HasFolder("K\\Teil1.par"));
}

}  // namespace
}  // namespace quendal
