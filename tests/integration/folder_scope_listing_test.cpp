// A folder scope in this process against a real cad-standin, where the machine itself cannot be
// made to answer: a folder below that the listing could not read (as a folder without read
// permission does for any account but the administrator's), and an active document never saved
// whose folder a relative "Ordner" needs.
#include <gtest/gtest.h>

#include "messages/messages.h"
#include "run/run.h"
#include "support/runtime_folder.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// The real listing, with the folders named in unreadable reported as not read.
class UnreadableFoldersPlatform : public TestPlatform {
 public:
  FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                           bool subfolders) override {
    FolderListing listing = TestPlatform::ListFolder(folder, extensions, subfolders);
    std::erase_if(listing.files, [&](const std::string& file) {
      return std::any_of(unreadable.begin(), unreadable.end(),
                         [&](const std::string& below) { return file.starts_with(below + "/"); });
    });
    listing.unreadableFolders.insert(listing.unreadableFolders.end(), unreadable.begin(), unreadable.end());
    return listing;
  }
  std::vector<std::string> unreadable;
};

struct FolderRun {
  int status = -1;
  std::vector<ShownMessage> messages;
  std::vector<json> calls;
  std::string record;
};

FolderRun RunFolderScope(const TempFolder& temp, const json& scenario, const std::string& general,
              const std::vector<std::string>& unreadable) {
  UnreadableFoldersPlatform platform;
  platform.unreadable = unreadable;
  platform.executableFolder = (temp.path() / "Programm").string();
  WriteFile(temp / "Programm/Torvane.ini", "[Allgemein]\r\nUmfang=Ordner\r\nProtokoll=Protokoll.csv\r\n" + general +
                                               "[JPG]\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n");
  StandinProcess host(temp.path(), scenario);
  EXPECT_TRUE(host.ready());
  UseRuntimeFolder(host.runtimeFolder());
  FolderRun r;
  try {
    r.status = RunMain(platform, host::SessionTimes{});
  } catch (const EndRunCalled& end) {
    r.status = end.status;
  }
  host.Stop();
  r.messages = platform.messages;
  r.calls = host.Calls();
  if (fs::exists(temp / "Programm/Protokoll.csv")) r.record = ReadFile(temp / "Programm/Protokoll.csv");
  return r;
}

json Active(const std::string& fullName, bool saved) {
  return {{"documents", {{{"fullName", fullName}, {"type", 1}, {"saved", saved}}}},
          {"active", 0},
          {"faults", json::array()}};
}

// The documents that could be listed are exported; the folder below that could not be read is
// the run's failure, in the summary and the record, without a document's name.
TEST(FolderScopeListingTest, AFolderBelowThatCannotBeReadFailsTheRun) {
  TempFolder temp;
  WriteFile(temp / "K/Halter.par", "model");
  WriteFile(temp / "K/Gesperrt/Teil.par", "{}");
  WriteFile(temp / "K/Offen/Teil.par", "{}");
  const std::string locked = temp / "K/Gesperrt";
  const FolderRun r = RunFolderScope(temp, Active(temp / "K/Halter.par", true), "Unterordner=1\r\n", {locked});

  EXPECT_EQ(r.status, kExitPassMessage);
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text, "Nicht ausgegeben: 1 von 3 Dokumenten" + std::string(kCrLf) + kCrLf +
                                    "Ordner nicht vorhanden: " + locked);
  EXPECT_EQ(r.messages[0].caption, "Quendal");
  EXPECT_TRUE(fs::exists(temp / "K/Halter_par.jpg"));
  EXPECT_TRUE(fs::exists(temp / "K/Offen/Teil_par.jpg"));
  EXPECT_FALSE(fs::exists(temp / "K/Gesperrt/Teil_par.jpg"));
  EXPECT_NE(r.record.find(";;Fehler;;;;;Ordner nicht vorhanden: " + locked + ";\r\n"), std::string::npos)
      << r.record;
}

// A never-saved active document has no folder for an empty or relative "Ordner": the run ends
// with the message for it before anything is opened or written. An absolute folder needs none.
TEST(FolderScopeListingTest, AnActiveDocumentNeverSavedNeedsAnAbsoluteFolder) {
  TempFolder temp;
  WriteFile(temp / "K/Teil.par", "{}");
  const json scenario = Active("Teil1.par", false);
  for (const std::string& general : {std::string(), std::string("Ordner=K\r\n"),
                                     std::string("Ordner=%{Dateipfad}\\K\r\n")}) {
    const FolderRun r = RunFolderScope(temp, scenario, general, {});
    EXPECT_EQ(r.status, kExitEndRun) << general;
    ASSERT_EQ(r.messages.size(), 1u) << general;
    EXPECT_EQ(r.messages[0].text, "Fehler - Datei noch NICHT gespeichert!") << general;
    EXPECT_EQ(r.record, "") << general;
    for (const json& c : r.calls) EXPECT_FALSE(c["object"] == "documents" && c["member"] == 6) << general;
  }
  const FolderRun absolute = RunFolderScope(temp, scenario, "Ordner=" + (temp / "K") + "\r\n", {});
  EXPECT_EQ(absolute.status, kExitNormal);
  EXPECT_EQ(absolute.messages.size(), 0u);
  EXPECT_TRUE(fs::exists(temp / "K/Teil_par.jpg"));
}

}  // namespace
}  // namespace quendal::testing
