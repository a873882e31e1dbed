// The folder listing's Windows body on real files: hidden and system files by their attributes,
// letter case in the order and in the extensions, a junction-free tree with sub-folders.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/real_platform.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using testing::TempFolder;

// One temporary tree is written, partly marked hidden or system, then listed flat, listed with its
// sub-folders, and asked for at paths that are no folder and at an empty one. Relative cuts the
// temporary root and its backslash off each path, so the expected lists hold wherever that root
// lies.
std::vector<std::string> Relative(const TempFolder& temp, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    EXPECT_EQ(path.rfind(temp.Text() + "\\", 0), 0u) << path;
    out.push_back(path.substr(temp.Text().size() + 1));
  }
  return out;
}

TEST(WinFolderListing, AttributesLetterCaseAndSubfolders) {
  TempFolder temp;
  // ~$Halter.par has a wanted extension and gets no attribute, yet neither list expects it: its
  // name alone keeps it out.
  for (const char* name : {"Projekt\\Halter.par", "Projekt\\b.PSM", "Projekt\\Abdeckung.psm", "Projekt\\~$Halter.par",
                           "Projekt\\Versteckt.par", "Projekt\\System.asm", "Projekt\\Notiz.txt",
                           "Projekt\\Sub\\Teil.ASM", "Projekt\\Sub-2\\Welle.par", "Projekt\\Geheim\\Alt.par",
                           "Projekt\\Plan.DFT", "Projekt\\Ärger.par"}) {
    temp.Write(name, "x");
  }
  ASSERT_TRUE(SetFileAttributesW(Widen(temp.Text("Projekt\\Versteckt.par")).c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(SetFileAttributesW(Widen(temp.Text("Projekt\\System.asm")).c_str(), FILE_ATTRIBUTE_SYSTEM));
  // Alt.par inside carries no mark of its own, so its absence from the recursive list shows that a
  // hidden folder is not entered.
  ASSERT_TRUE(SetFileAttributesW(Widen(temp.Text("Projekt\\Geheim")).c_str(),
                                 FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN));
  const std::vector<std::string> documents = {".par", ".psm", ".asm", ".dft"};

  const FolderListing alone = RealPlatform().ListFolder(temp.Text("Projekt"), documents, false);
  ASSERT_TRUE(alone.listed);
  // By code points with letter case folded: "ä" after every ASCII letter.
  EXPECT_EQ(Relative(temp, alone.files),
            (std::vector<std::string>{"Projekt\\Abdeckung.psm", "Projekt\\b.PSM", "Projekt\\Halter.par",
                                      "Projekt\\Plan.DFT", "Projekt\\Ärger.par"}));

  // The trailing backslash must not be doubled in the results, or the comparison below fails.
  const FolderListing below = RealPlatform().ListFolder(temp.Text("Projekt") + "\\", documents, true);
  ASSERT_TRUE(below.listed);
  // Plain character order would put "Sub-2\" before "Sub\", as '-' (0x2D) is below '\' (0x5C);
  // here a folder's content comes before that of a longer name it begins.
  EXPECT_EQ(Relative(temp, below.files),
            (std::vector<std::string>{"Projekt\\Abdeckung.psm", "Projekt\\b.PSM", "Projekt\\Halter.par",
                                      "Projekt\\Plan.DFT", "Projekt\\Sub\\Teil.ASM", "Projekt\\Sub-2\\Welle.par",
                                      "Projekt\\Ärger.par"}));
  // The skipped hidden folder does not count as unreadable.
  EXPECT_TRUE(below.unreadableFolders.empty());

  // A missing folder, a file and an empty path give listed == false, which sets them apart from
  // the empty folder below: listed, with no files.
  for (const std::string& folder : {temp.Text("Fehlt"), temp.Text("Projekt\\Halter.par"), std::string()}) {
    EXPECT_FALSE(RealPlatform().ListFolder(folder, documents, true).listed) << folder;
  }
  CreateDirectoryW(Widen(temp.Text("Leer")).c_str(), nullptr);
  const FolderListing empty = RealPlatform().ListFolder(temp.Text("Leer"), documents, true);
  EXPECT_TRUE(empty.listed);
  EXPECT_TRUE(empty.files.empty());
}

}  // namespace
}  // namespace quendal
