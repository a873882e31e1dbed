// The folder listing on a real tree of files, links and folders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_listing.h"
#include "platform/real_platform.h"
#include "support/temp_files.h"

namespace quendal {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

const std::vector<std::string> kDocuments = {".par", ".psm", ".asm", ".dft"};

// The paths of listing relative to temp, in its order.
std::vector<std::string> Relative(const TempFolder& temp, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& path : paths) {
    EXPECT_TRUE(path.starts_with(temp.Text() + "/")) << path;
    out.push_back(path.substr(temp.Text().size() + 1));
  }
  return out;
}

// A project folder as designers keep one: documents in any letter case, a lock file of an open
// document, a hidden one, a text file, a folder of pictures, a hidden folder, a link back up and
// a link to a document outside, a named pipe with a document's extension.
class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Projekt/Halter.par", "Projekt/b.PSM", "Projekt/Abdeckung.psm", "Projekt/Zeichnung.dft",
                             "Projekt/~$Halter.par", "Projekt/.Entwurf.par", "Projekt/Notiz.txt",
                             "Projekt/Sub/Teil.asm", "Projekt/Sub/Ärger.par", "Projekt/Sub-2/Welle.par",
                             "Projekt/Sub/Tief/Stift.par", "Projekt/.git/alt.par", "Projekt/Bilder/Halter_par.jpg",
                             "Außen/Fremd.par"}) {
      temp_.Write(name, "x");
    }
    fs::create_directory_symlink(temp_.path() / "Projekt", temp_.path() / "Projekt/Sub/Zurück");
    fs::create_directory_symlink(temp_.path() / "Außen", temp_.path() / "Projekt/Außen");
    fs::create_symlink(temp_.path() / "Außen/Fremd.par", temp_.path() / "Projekt/Fremd.par");
    ASSERT_EQ(::mkfifo(temp_.Text("Projekt/Rohr.par").c_str(), 0600), 0);
  }
  FolderListing List(const std::string& folder, bool subfolders,
                     const std::vector<std::string>& extensions = kDocuments) {
    return RealPlatform().ListFolder(folder, extensions, subfolders);
  }
  TempFolder temp_;
};

TEST_F(FolderListingTest, TheFolderAloneTakesItsDocumentsSortedWithoutRegardToCase) {
  const FolderListing listing = List(temp_.Text("Projekt"), false);
  ASSERT_TRUE(listing.listed);
  EXPECT_EQ(Relative(temp_, listing.files),
            (std::vector<std::string>{"Projekt/Abdeckung.psm", "Projekt/b.PSM", "Projekt/Halter.par",
                                      "Projekt/Zeichnung.dft"}));
  EXPECT_TRUE(listing.unreadableFolders.empty());
  // A separator at the end names the same folder, and no name gets two.
  EXPECT_EQ(List(temp_.Text("Projekt") + "/", false).files, listing.files);
}

TEST_F(FolderListingTest, SubfoldersEachOnceNeverThroughALink) {
  const FolderListing listing = List(temp_.Text("Projekt"), true);
  ASSERT_TRUE(listing.listed);
  // A folder's files stay together ("Sub/" before "Sub-2/"); letters by their code points,
  // case folded ("ä" after "t").
  EXPECT_EQ(Relative(temp_, listing.files),
            (std::vector<std::string>{"Projekt/Abdeckung.psm", "Projekt/b.PSM", "Projekt/Halter.par",
                                      "Projekt/Sub/Teil.asm", "Projekt/Sub/Tief/Stift.par", "Projekt/Sub/Ärger.par",
                                      "Projekt/Sub-2/Welle.par", "Projekt/Zeichnung.dft"}));
}

TEST_F(FolderListingTest, NoExtensionsTakesEveryPlainFile) {
  EXPECT_EQ(Relative(temp_, List(temp_.Text("Projekt/Bilder"), false, {}).files),
            (std::vector<std::string>{"Projekt/Bilder/Halter_par.jpg"}));
  EXPECT_EQ(Relative(temp_, List(temp_.Text("Projekt"), false, {".TXT"}).files),
            (std::vector<std::string>{"Projekt/Notiz.txt"}));
}

TEST_F(FolderListingTest, AFolderThatIsNoneOrCannotBeReadIsNotListed) {
  for (const std::string& folder : {temp_.Text("Fehlt"), temp_.Text("Projekt/Halter.par"), std::string(),
                                    temp_.Text("Projekt") + std::string(1, '\0') + "x"}) {
    const FolderListing listing = List(folder, true);
    EXPECT_FALSE(listing.listed) << folder;
    EXPECT_TRUE(listing.files.empty());
  }
  // The folder named may itself be a link: it is the folder asked for.
  EXPECT_EQ(Relative(temp_, List(temp_.Text("Projekt/Außen"), false).files),
            (std::vector<std::string>{"Projekt/Außen/Fremd.par"}));
  // An empty folder is listed, with nothing in it.
  fs::create_directory(temp_.path() / "Leer");
  const FolderListing empty = List(temp_.Text("Leer"), true);
  EXPECT_TRUE(empty.listed);
  EXPECT_TRUE(empty.files.empty());
}

TEST_F(FolderListingTest, AFolderBelowThatCannotBeReadIsNamed) {
  fs::permissions(temp_.path() / "Projekt/Sub", fs::perms::none);
  std::error_code ec;
  if (fs::directory_iterator(temp_.path() / "Projekt/Sub", ec); !ec) {
    fs::permissions(temp_.path() / "Projekt/Sub", fs::perms::owner_all);
    GTEST_SKIP() << "this user reads a folder without read permission";
  }
  const FolderListing listing = List(temp_.Text("Projekt"), true);
  fs::permissions(temp_.path() / "Projekt/Sub", fs::perms::owner_all);
  ASSERT_TRUE(listing.listed);
  EXPECT_EQ(Relative(temp_, listing.unreadableFolders), (std::vector<std::string>{"Projekt/Sub"}));
  EXPECT_EQ(Relative(temp_, listing.files),
            (std::vector<std::string>{"Projekt/Abdeckung.psm", "Projekt/b.PSM", "Projekt/Halter.par",
                                      "Projekt/Sub-2/Welle.par", "Projekt/Zeichnung.dft"}));
}

// A folder met a second time under another path (mounted inside its own tree, which a test cannot
// make without privileges) is not entered again; a folder below that cannot be read is named.
TEST(FolderListingWalk, AFolderMetTwiceIsListedOnce) {
  const auto read = [](const std::string& folder) {
    FolderRead out;
    if (folder.ends_with("\\Gesperrt")) return out;
    out.read = true;
    out.identity = {1, folder == "C:\\P" || folder.ends_with("\\Schleife") ? 7u : 8u};
    out.entries = {{"Teil.PAR", FolderEntry::Type::kFile, false},
                   {"Schleife", FolderEntry::Type::kFolder, false},
                   {"Versteckt", FolderEntry::Type::kFolder, true},
                   {"System.par", FolderEntry::Type::kFile, true}};
    if (folder == "C:\\P") {
      out.entries.push_back({"Unter", FolderEntry::Type::kFolder, false});
      out.entries.push_back({"Gesperrt", FolderEntry::Type::kFolder, false});
    }
    return out;
  };
  const FolderListing listing = ListFolderWith("C:\\P", {".par"}, true, '\\', read);
  ASSERT_TRUE(listing.listed);
  EXPECT_EQ(listing.files, (std::vector<std::string>{"C:\\P\\Teil.PAR", "C:\\P\\Unter\\Teil.PAR"}));
  EXPECT_EQ(listing.unreadableFolders, (std::vector<std::string>{"C:\\P\\Gesperrt"}));
}

}  // namespace
}  // namespace quendal
