/*
 * Checks against a real temporary folder how files are told from folders, how an output file is
 * deleted and how folders are made. The fixture builds a fresh tree for a test, and what the user
 * would be shown collects in platform_.messages, where the tests count and compare it. Paths
 * holding a NUL come back in several tests, because they must be refused whole instead of acting
 * on the part before the NUL. The read of an opened file is tested without a file: a lambda
 * delivers its bytes.
 */
#include "platform/file_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "export/delete_output_file.h"
#include "messages/messages.h"
#include "platform/small_file.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

namespace fs = std::filesystem;

class FileChecksTest : public ::testing::Test {
 protected:
  // The test's name is part of the folder's name, so the fixture's tests do not work in each
  // other's tree.
  FileChecksTest()
      : root_(fs::temp_directory_path() /
              ("quendal-files-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    // A run that broke off may have left a tree under the same name; the tests rely on missing
    // entries being missing.
    fs::remove_all(root_);
    fs::create_directories(root_ / "Ordner");
    std::ofstream(root_ / "Datei.jpg") << "x";
    std::ofstream(root_ / "Schreibgeschützt.jpg") << "x";
    fs::permissions(root_ / "Schreibgeschützt.jpg",
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  ~FileChecksTest() override {
    // Write permission comes back first, since some systems refuse to delete a read-only file. A
    // test must leave this file in place: permissions throws when it is missing, and an exception
    // leaving a destructor ends the process.
    fs::permissions(root_ / "Schreibgeschützt.jpg", fs::perms::owner_write, fs::perm_options::add);
    fs::remove_all(root_);
  }
  std::string P(const std::string& rel) const { return (root_ / rel).string(); }

  fs::path root_;
  TestPlatform platform_;
};

TEST_F(FileChecksTest, TellFoldersFromFilesAndNeverFail) {
  struct Case {
    std::string path;
    bool folder, file;
  };
  // Besides plain entries, paths on which the system call itself fails: a file used as a folder,
  // an empty path, a name of 5000 characters. They must give false, not an exception.
  const Case cases[] = {
      {P("Ordner"), true, false},
      {P("Ordner/"), true, false},  // with a trailing separator
      {P("Datei.jpg"), false, true},
      {P("Schreibgeschützt.jpg"), false, true},
      {P("fehlt.jpg"), false, false},
      {P("fehlt/Datei.jpg"), false, false},
      {P("Datei.jpg/darunter"), false, false},
      {"", false, false},
      {std::string("a\0b", 3), false, false},
      // A NUL ends the path early for every C-string call: the part before it must not count.
      {P("Datei.jpg") + std::string(1, '\0') + ".x", false, false},
      {P("Ordner") + std::string(1, '\0'), false, false},
      {std::string(5000, 'x'), false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FolderExists(platform_, c.path), c.folder) << c.path;
    EXPECT_EQ(FileExists(platform_, c.path), c.file) << c.path;
  }
  EXPECT_TRUE(platform_.messages.empty());
}

// Entries as a Windows machine reports them: any attribute but the folder and volume-label bits
// still makes a file.
TEST_F(FileChecksTest, AVolumeLabelIsNeitherFileNorFolder) {
  struct Case {
    std::uint32_t attributes;
    bool folder, file;
  };
  // 0x28 is 0x20 + 0x08, so the label bit rules out a file; 0x27 has neither 0x08 nor 0x10 and is
  // one; 0x12 has the folder bit 0x10.
  const Case cases[] = {
      {0x08, false, false},  // volume label
      {0x28, false, false},  // volume label, archive
      {0x27, false, true},   // read-only, hidden, system, archive
      {0x80, false, true},   // normal
      {0x12, true, false},   // hidden folder
  };
  for (const Case& c : cases) {
    // No such entry is on the disk, so the answer can only come from these attributes.
    platform_.attributes[P("Eintrag")] = c.attributes;
    EXPECT_EQ(FolderExists(platform_, P("Eintrag")), c.folder) << c.attributes;
    EXPECT_EQ(FileExists(platform_, P("Eintrag")), c.file) << c.attributes;
  }
}

TEST_F(FileChecksTest, DeletesQuietly) {
  EXPECT_TRUE(DeleteOutputFile(platform_, P("Datei.jpg")).ok());
  EXPECT_FALSE(fs::exists(root_ / "Datei.jpg"));
  EXPECT_TRUE(platform_.messages.empty());
}

TEST_F(FileChecksTest, RefusedDeletionEndsTheRunNamingThePath) {
  // Even as root: the read-only attribute is respected.
  const std::string beforeNul = P("Datei.jpg") + std::string(1, '\0') + ".jpg";
  for (const std::string& path : {P("Schreibgeschützt.jpg"), P("fehlt.jpg"), P("Ordner"), beforeNul}) {
    // One message is expected for each path, so the previous one must go.
    platform_.messages.clear();
    const Status deleted = DeleteOutputFile(platform_, path);
    ASSERT_FALSE(deleted.ok()) << "deleted " << path;
    EXPECT_TRUE(deleted.failure().EndsRun());
    deleted.failure().Show(platform_);
    ASSERT_EQ(platform_.messages.size(), 1u);
    // For beforeNul the expected text holds the NUL and what follows it: the message must name the
    // path uncut.
    EXPECT_EQ(platform_.messages[0].text, "Fehler bei Überschreiben Datei\r\n\r\n" + path +
                                              "\r\n\r\nDatei ev. gerade geöffnet oder scheibgeschützt!");
    EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
    EXPECT_EQ(platform_.messages[0].caption, "Quendal");
  }
  EXPECT_TRUE(fs::exists(root_ / "Schreibgeschützt.jpg"));
  EXPECT_TRUE(fs::is_directory(root_ / "Ordner"));
  // This is the file beforeNul names up to its NUL; a deletion cut short there would have taken
  // it.
  EXPECT_TRUE(fs::exists(root_ / "Datei.jpg"));
}

TEST_F(FileChecksTest, NoFolderIsMadeForAPathHoldingANul) {
  // Comes before the valid call, which makes "Neu" itself and would hide a folder wrongly made
  // here.
  EXPECT_FALSE(platform_.CreateFolders(P("Neu") + std::string(1, '\0') + "/Bilder/"));
  EXPECT_FALSE(fs::exists(root_ / "Neu"));
  EXPECT_TRUE(platform_.CreateFolders(P("Neu/Bilder/")));
  EXPECT_TRUE(fs::is_directory(root_ / "Neu/Bilder"));
}

// The read of an opened file: sized by the size the file had when it was opened, and still whole
// when it has grown since, up to the limit; beyond it, or on a failed read, it is unreadable.
TEST(ReadOpenedFileTest, TakesWhatTheFileHoldsUpToTheLimit) {
  constexpr std::size_t kLimit = 10;
  const struct {
    const char* what;
    std::size_t sizeWhenOpened;
    std::size_t holds;  // what the reads deliver
    bool failing;
    SmallFileRead result;
  } cases[] = {
      {"as large as it was", 5, 5, false, SmallFileRead::kRead},
      {"empty", 0, 0, false, SmallFileRead::kRead},
      {"exactly the limit", 10, 10, false, SmallFileRead::kRead},
      {"grown since, within the limit", 1, 9, false, SmallFileRead::kRead},
      {"grown past the limit", 5, 11, false, SmallFileRead::kUnreadable},
      {"shrunk since", 8, 3, false, SmallFileRead::kRead},
      {"a read that fails", 5, 5, true, SmallFileRead::kUnreadable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t delivered = 0;
    // Acts like a system read: -1 on failure, 0 at the end, otherwise at most 3 bytes. Five bytes
    // arrive as 3, then 2 if that many are asked for, so the reader must go on after a short read.
    const auto read = [&](char* into, std::size_t most) -> long long {
      if (c.failing) return -1;
      const std::size_t n = std::min<std::size_t>({most, c.holds - delivered, 3});  // a few at a time
      // The letters run on across calls, so a lost or repeated piece shows in the comparison.
      for (std::size_t i = 0; i < n; ++i) into[i] = static_cast<char>('a' + (delivered + i) % 26);
      delivered += n;
      return static_cast<long long>(n);
    };
    // Filled beforehand, so that a read which only appends fails, even for the empty file.
    std::string bytes = "left from before";
    EXPECT_EQ(ReadOpenedFile(c.sizeWhenOpened, kLimit, read, bytes), c.result);
    if (c.result == SmallFileRead::kRead) {
      EXPECT_EQ(bytes, std::string("abcdefghijklmnopqrstuvwxyz").substr(0, c.holds));
    }
  }
}

}  // namespace
}  // namespace quendal::testing
