// Every document of a folder end to end: the real quendal over a folder tree written here, whose
// files the real cad-standin opens from disk, with the order, what was opened and closed, the
// record, the preview, and a folder missing or without documents.
#include <gtest/gtest.h>

#include <map>

#include "support/batch_outcome.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

json Properties(const std::string& project) {
  return {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", project}}}}}};
}

class FolderScopeTest : public ::testing::Test {
 protected:
  // The tree: the active part Halter.par (open, in the scenario) beside parts that only their
  // files describe, a sub-folder, a lock file, a hidden file, a text file and a link back up.
  void SetUp() override {
    WriteFile(Full("Projekt/Halter.par"), "model");
    Document("Projekt/Anker.par", "P-18");
    Document("Projekt/b.PSM", "P-19");
    Document("Projekt/Unter/Zapfen.par", "P-20");
    Document("Projekt/Unter/Gruppe.asm", "P-21");
    Document("Projekt/~$Anker.par", "P-99");
    Document("Projekt/.Versteckt.par", "P-99");
    WriteFile(Full("Projekt/Notiz.txt"), "Notiz");
    fs::create_directory_symlink("..", temp_.path() / "Projekt/Unter/Zurueck");
  }

  void Document(const std::string& relative, const std::string& project) {
    WriteFile(Full(relative), json{{"propertySets", Properties(project)}}.dump());
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }

  json Scenario() const {
    return {{"documents",
             {{{"fullName", Full("Projekt/Halter.par")}, {"type", 1}, {"propertySets", Properties("P-17")}}}},
            {"active", 0},
            {"faults", json::array()}};
  }
  static std::string Settings(const std::string& extra) {
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nUmfang=Ordner\r\n" + extra +
           "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n";
  }

  QuendalRun Run(const std::string& settings) {
    QuendalRun run = RunAgainstHost(temp_.path(), Scenario(), settings, trace_);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_ = NumberedCalls(trace_);
    return run;
  }

  // The documents opened through the documents collection, and those closed, in order.
  std::vector<std::string> Opened() const { return OpenedDocuments(calls_); }
  std::vector<std::string> Closed() const { return ClosedDocuments(calls_); }
  std::vector<std::string> StatusTexts() const { return StatusTextsOf(calls_); }
  int Unreleased() const { return UnreleasedAtDisconnect(trace_); }
  // The files written below the tree, by path relative to it.
  std::vector<std::string> Written() const {
    std::vector<std::string> files;
    for (const auto& [file, content] : TreeBelow(temp_.path())) {
      if (file.find("Bilder/") != std::string::npos && content != "<folder>") files.push_back(file);
    }
    return files;
  }
  // The record's lines after the header, without date and time.
  std::vector<std::string> RecordLines(const std::string& path) const { return RecordLinesWithoutTime(path); }

  TempFolder temp_;
  std::vector<json> trace_, calls_;
};

// The active document's folder alone: its documents in the order of their names without regard
// to letter case, the lock file, the hidden file and the text file left out, each document opened
// once, and only those the run opened closed again.
TEST_F(FolderScopeTest, TheActiveDocumentsFolderAlone) {
  const QuendalRun run = Run(Settings(""));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(Opened(), (std::vector<std::string>{Full("Projekt/Anker.par"), Full("Projekt/b.PSM"),
                                                Full("Projekt/Halter.par")}));
  EXPECT_EQ(Closed(), (std::vector<std::string>{Full("Projekt/Anker.par"), Full("Projekt/b.PSM")}));
  EXPECT_EQ(Written(),
            (std::vector<std::string>{"Projekt/Bilder/Anker_par_P-18.jpg", "Projekt/Bilder/Anker_par_P-18.stp",
                                      "Projekt/Bilder/Halter_par_P-17.jpg", "Projekt/Bilder/Halter_par_P-17.stp",
                                      "Projekt/Bilder/b.PSM_P-19.jpg", "Projekt/Bilder/b.PSM_P-19.stp"}));
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Quendal: 1 von 3 – Anker.par");
  EXPECT_EQ(texts[1], "Quendal: 2 von 3 – b.PSM");
  EXPECT_EQ(texts[2], "Quendal: 3 von 3 – Halter.par");
  EXPECT_TRUE(texts[3].starts_with("Ausdruck gespeichert: ")) << texts[3];
  EXPECT_TRUE(texts[3].ends_with("\r\n3 von 3 Dokumenten")) << texts[3];
  EXPECT_EQ(Unreleased(), 0);
}

// With every folder below, named through the active document's folder: the sub-folder's
// documents follow, the link back up is not followed (no document twice), and the record has
// one line for each in run order. A second run lists no output of the first as a document.
TEST_F(FolderScopeTest, EveryFolderBelowWithTheRecord) {
  const std::string settings =
      Settings("Ordner=%{Dateipfad}\r\nUnterordner=1\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\nAuto=1\r\n");
  const QuendalRun run = Run(settings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  const std::vector<std::string> documents{Full("Projekt/Anker.par"), Full("Projekt/b.PSM"),
                                           Full("Projekt/Halter.par"), Full("Projekt/Unter/Gruppe.asm"),
                                           Full("Projekt/Unter/Zapfen.par")};
  EXPECT_EQ(Opened(), documents);
  EXPECT_EQ(Closed(), (std::vector<std::string>{Full("Projekt/Anker.par"), Full("Projekt/b.PSM"),
                                                Full("Projekt/Unter/Gruppe.asm"), Full("Projekt/Unter/Zapfen.par")}));
  const auto line = [&](const std::string& document, const std::string& folder, const std::string& base) {
    return document + ";ausgegeben;" + Full(folder + "/Bilder/" + base + ".jpg") + ";" +
           Full(folder + "/Bilder/" + base + ".stp") + ";;;;";
  };
  const std::vector<std::string> lines{line(documents[0], "Projekt", "Anker_par_P-18"),
                                       line(documents[1], "Projekt", "b.PSM_P-19"),
                                       line(documents[2], "Projekt", "Halter_par_P-17"),
                                       line(documents[3], "Projekt/Unter", "Gruppe_asm_P-21"),
                                       line(documents[4], "Projekt/Unter", "Zapfen_par_P-20")};
  EXPECT_EQ(RecordLines(Full("Projekt/Protokoll.csv")), lines);
  EXPECT_EQ(Unreleased(), 0);

  // The pictures, the STEP copies and the record of the first run are no documents of the second.
  const QuendalRun again = Run(settings);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.messages, "");
  EXPECT_EQ(Opened(), documents);
  std::vector<std::string> twice = lines;
  twice.insert(twice.end(), lines.begin(), lines.end());
  EXPECT_EQ(RecordLines(Full("Projekt/Protokoll.csv")), twice);
}

// A folder that is not there, and one that holds no document: each says so in one message,
// and nothing is opened, written or recorded.
TEST_F(FolderScopeTest, AFolderMissingOrWithoutDocuments) {
  WriteFile(Full("Projekt/Leer/Notiz.txt"), "Notiz");
  WriteFile(Full("Projekt/Leer/~$Halter.par"), "lock");
  WriteFile(Full("Projekt/Leer/Unter/Teil.par"), "model");  // below, and Unterordner is 0
  const std::map<std::string, std::string> before = TreeBelow(temp_.path());
  struct Case {
    std::string folder, message;
    int status;
  } const cases[] = {
      {"Fehlt", "exclamation: Quendal\n  Ordner nicht vorhanden: " + Full("Projekt/Fehlt") + "\n", 2},
      {Full("Projekt/Notiz.txt"), "exclamation: Quendal\n  Ordner nicht vorhanden: " + Full("Projekt/Notiz.txt") + "\n", 2},
      {"Leer", "information: Quendal\n  Keine Dokumente in: " + Full("Projekt/Leer") + "\n", 0},
  };
  for (const Case& c : cases) {
    for (const char* preview : {"", "Probelauf=1\r\n"}) {
      const QuendalRun run = Run(Settings("Ordner=" + c.folder + "\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\n" +
                                          preview));
      EXPECT_EQ(run.status, c.status) << c.folder << preview;
      EXPECT_EQ(run.messages, c.message) << c.folder << preview;
      EXPECT_EQ(Opened(), std::vector<std::string>{}) << c.folder << preview;
      EXPECT_EQ(StatusTexts(), std::vector<std::string>{}) << c.folder << preview;
      EXPECT_EQ(TreeBelow(temp_.path()), before) << c.folder << preview;
    }
  }
}

// The preview names each document of the folder and its files, writes nothing, and closes again
// what it opened to read the properties.
TEST_F(FolderScopeTest, ThePreviewOfAFolder) {
  const std::map<std::string, std::string> before = TreeBelow(temp_.path());
  const QuendalRun run = Run(Settings("Probelauf=1\r\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(TreeBelow(temp_.path()), before);
  EXPECT_EQ(PreviewViolations(calls_), std::vector<std::string>{});
  const std::string bilder = Full("Projekt/Bilder/");
  std::string expected = "information: Quendal – Probelauf\n";
  std::string separator;
  for (const auto& [document, base] : std::vector<std::pair<std::string, std::string>>{
           {"Anker.par", "Anker_par_P-18"}, {"b.PSM", "b.PSM_P-19"}, {"Halter.par", "Halter_par_P-17"}}) {
    expected += separator + "  " + Full("Projekt/" + document) + "\n  Ordner: " + bilder + " (wird angelegt)\n  " +
                bilder + base + ".jpg\n  " + bilder + base + ".stp\n";
    separator = "  \n";
  }
  EXPECT_EQ(run.messages, expected);
  EXPECT_EQ(Closed(), (std::vector<std::string>{Full("Projekt/Anker.par"), Full("Projekt/b.PSM")}));
  EXPECT_EQ(Unreleased(), 0);
}

}  // namespace
}  // namespace quendal::testing
