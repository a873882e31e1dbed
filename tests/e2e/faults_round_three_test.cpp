// Runs end to end, real quendal against the real cad-standin, for the rules whose breach would
// cost a designer work or a file without any other test noticing: which documents a run or a
// preview closes, the defaults and the policy of a drawing's PDF, where the record goes and when
// it is tried, the preview's list limits, and an assembly's placed names.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

constexpr char kRecordHeader[] = "\xEF\xBB\xBF" "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n";

class DesignersWorkTest : public ::testing::Test {
 protected:
  json Doc(const std::string& relative, int type, bool open, const std::string& projekt = "P-17",
           bool saved = true) {
    const std::string full = temp_ / relative;
    WriteFile(full, "model");
    return ProjectDocument(full, type, open, saved, projekt);
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  static std::string Settings(const std::string& general, const std::string& extra = "") {
    // Small pictures: the host's drawing is not what is tested here.
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\n" + general +
           "[JPG]\r\nName=%{Dateiname}\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n" + extra;
  }
  QuendalRun Run(const json& scenario, const std::string& settings) {
    QuendalRun run = RunAgainstHost(temp_.path(), scenario, settings, trace_);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_ = NumberedCalls(trace_);
    return run;
  }
  std::vector<std::string> Closed() const {
    std::vector<std::string> names;
    for (const json& c : calls_) {
      if (c["object"] == "document" && c["member"] == 6) names.push_back(c["document"]);
    }
    return names;
  }
  std::vector<std::string> StatusTexts() const {
    return StatusTextsOf(calls_);
  }
  // The numbers of the calls that read a document's full name, in order.
  std::vector<int> FullNameCalls() const {
    std::vector<int> numbers;
    for (const json& c : calls_) {
      if (c["object"] == "document" && c["member"] == 9) numbers.push_back(c["n"]);
    }
    return numbers;
  }

  TempFolder temp_;
  std::vector<json> trace_, calls_;
};

// A document the designer had open is never closed, by a run or a preview, in any scope, also
// when the host cannot tell its full name at the moment the close is decided. A document the run
// opened itself is closed, unless an open document's name could not be read at the start: then
// any document might be the designer's, and none is closed.
TEST_F(DesignersWorkTest, NoDocumentOfTheDesignersIsClosed) {
  // Which reads of the placed, open Halter.par's full name fail.
  enum class HalterName { kRead, kNeverRead, kNotAtTheClose };
  struct Case {
    const char* label;
    const char* scope;
    bool preview;
    HalterName halterName;
    std::vector<std::string> closed;
  };
  const Case cases[] = {
      {"open documents, preview", "Offen", true, HalterName::kRead, {}},
      {"open documents", "Offen", false, HalterName::kRead, {}},
      {"assembly", "Baugruppe", false, HalterName::kRead, {"K/Deckel.par"}},
      {"assembly, a placed open document without its name", "Baugruppe", false, HalterName::kNeverRead, {}},
      {"assembly preview, a placed open document without its name", "Baugruppe", true, HalterName::kNeverRead,
       {}},
      {"assembly, a placed open document without its name at the close", "Baugruppe", false,
       HalterName::kNotAtTheClose, {"K/Deckel.par"}},
      {"assembly preview, a placed open document without its name at the close", "Baugruppe", true,
       HalterName::kNotAtTheClose, {"K/Deckel.par"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    json rahmen = Doc("K/Rahmen.asm", 3, true);
    rahmen["occurrences"] = {Full("K/Halter.par"), Full("K/Deckel.par")};
    json scenario = {{"documents", {rahmen, Doc("K/Halter.par", 1, true), Doc("K/Deckel.par", 1, false),
                                    Doc("K/Platte.par", 1, true)}},
                     {"active", 0},
                     {"faults", json::array()}};
    const std::string settings =
        Settings("Auto=1\r\nUmfang=" + std::string(c.scope) + "\r\n" + (c.preview ? "Probelauf=1\r\n" : ""));
    const auto halterNameRead = [&](const json& call) {
      return call["object"] == "document" && call["member"] == 9 &&
             call.value("document", "") == Full("K/Halter.par");
    };
    int atTheClose = 0;  // the last read of Halter's name: the one that decides its close
    if (c.halterName == HalterName::kNeverRead)
      scenario["faults"] = {{{"object", "document"}, {"member", 9}, {"document", Full("K/Halter.par")}}};
    if (c.halterName == HalterName::kNotAtTheClose) {
      ASSERT_EQ(Run(scenario, settings).status, 0);
      for (const json& call : calls_) {
        if (halterNameRead(call)) atTheClose = call["n"];
      }
      scenario["faults"] = {{{"call", atTheClose}}};
    }
    const QuendalRun run = Run(scenario, settings);
    EXPECT_EQ(run.status, 0) << run.messages;
    std::vector<std::string> expected;
    for (const std::string& name : c.closed) expected.push_back(Full(name));
    EXPECT_EQ(Closed(), expected);
    if (atTheClose > 0) {  // the fault did hit that read
      ASSERT_GE(calls_.size(), static_cast<std::size_t>(atTheClose));
      const json& hit = calls_[static_cast<std::size_t>(atTheClose - 1)];
      EXPECT_TRUE(halterNameRead(hit)) << hit.dump();
      EXPECT_NE(hit["error"], 0);
    }
  }
}

// The active document alone: a full name that cannot be read as the pass decides its close,
// either the processed document's or the active one's, keeps the document open.
TEST_F(DesignersWorkTest, TheActiveDocumentStaysOpenWhenItsNameCannotBeReadAtTheClose) {
  for (const bool preview : {false, true}) {
    const json clean = {{"documents", {Doc("K/Halter.par", 1, true)}}, {"active", 0}, {"faults", json::array()}};
    const std::string settings = Settings(preview ? "Probelauf=1\r\n" : "");
    const QuendalRun first = Run(clean, settings);
    ASSERT_EQ(first.status, 0) << first.messages;
    const std::vector<int> reads = FullNameCalls();
    // The run's own read of the active name, then those that decide the close.
    ASSERT_GE(reads.size(), 2u);
    for (const int call : std::vector<int>(reads.begin() + 1, reads.end())) {
      SCOPED_TRACE((preview ? "preview, call " : "run, call ") + std::to_string(call));
      json scenario = clean;
      scenario["faults"] = {{{"call", call}}};
      const QuendalRun run = Run(scenario, settings);
      EXPECT_EQ(run.status, 0) << run.messages;
      EXPECT_EQ(Closed(), std::vector<std::string>{});
      ASSERT_GE(calls_.size(), static_cast<std::size_t>(call));
      EXPECT_NE(calls_[static_cast<std::size_t>(call - 1)]["error"], 0);  // the fault did hit that read
    }
  }
}

// "[PDF]" without "Endung" gives the PDF its own extension, ".pdf".
TEST_F(DesignersWorkTest, APdfSectionWithoutExtensionWritesPdf) {
  const json scenario = {{"documents", {Doc("K/Plan.dft", 2, true)}}, {"active", 0}, {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Auto=1\r\n", "[PDF]\r\nName=%{Dateiname}_Blatt\r\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_TRUE(ReadFile(Full("K/Bilder/Plan_dft_Blatt.pdf")).starts_with("%PDF-"));
}

// Under the policy to leave out, a drawing whose picture exists and whose PDF is new gets its PDF:
// it is written, in the status text and in the record, and the drawing is not left out.
TEST_F(DesignersWorkTest, ADrawingWithAnOldPictureAndANewPdfIsWrittenNotLeftOut) {
  const json scenario = {{"documents", {Doc("K/Plan.dft", 2, true)}}, {"active", 0}, {"faults", json::array()}};
  WriteFile(Full("K/Bilder/Plan_dft.jpg"), "old picture");
  const QuendalRun run = Run(scenario, Settings("Auto=2\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\n",
                                                "[PDF]\r\nName=%{Dateiname}_Blatt\r\nEndung=.pdf\r\n"));
  const std::string pdf = Full("K/Bilder/Plan_dft_Blatt.pdf");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(ReadFile(Full("K/Bilder/Plan_dft.jpg")), "old picture");
  EXPECT_TRUE(ReadFile(pdf).starts_with("%PDF-"));
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].starts_with("Ausdruck gespeichert: ")) << texts[0];
  EXPECT_TRUE(texts[0].ends_with("\r\n" + pdf)) << texts[0];
  const std::string record = ReadFile(Full("K/Protokoll.csv"));
  ASSERT_TRUE(record.starts_with(kRecordHeader)) << record;
  EXPECT_TRUE(record.ends_with(";" + Full("K/Plan.dft") + ";ausgegeben;;;" + pdf + ";;;\r\n")) << record;
}

// A record in the folder of an active document that was never saved has no place: it is not
// written at the root of the file system or beside the program, and the designer is told. (The
// host gives such a document a full name without a folder, or one it has no folder for.)
TEST_F(DesignersWorkTest, ARecordInTheFolderOfANeverSavedDocumentIsWrittenNowhere) {
  const std::string name = "quendal-" + std::to_string(::getpid()) + "-Protokoll.csv";
  const struct {
    std::string record;
    json document;
  } cases[] = {
      {"%{Dateipfad}\\" + name, {{"fullName", "Teil1.par"}, {"type", 1}, {"saved", false}}},
      {"%{Dateipfad}\\" + name, Doc("K/Neu.par", 1, true, "P-17", false)},
      {"%{Dateipfad}" + name, Doc("K/Neu.par", 1, true, "P-17", false)},
  };
  for (const auto& [record, document] : cases) {
    SCOPED_TRACE(record + " for " + document["fullName"].get<std::string>());
    const json scenario = {{"documents", {document}}, {"active", 0}, {"faults", json::array()}};
    const bool atRootBefore = fs::exists("/" + name);
    const QuendalRun run = Run(scenario, Settings("Protokoll=" + record + "\r\n"));
    const bool atRoot = !atRootBefore && fs::exists("/" + name);
    if (atRoot) fs::remove("/" + name);
    EXPECT_FALSE(atRoot);
    EXPECT_FALSE(fs::exists(temp_.path() / "Programm" / name));
    EXPECT_EQ(run.status, 1);
    // Named as it would be: with this platform's separators, the folder it lacks left standing.
    std::string shown = record;
    std::replace(shown.begin(), shown.end(), '\\', '/');
    EXPECT_EQ(run.messages,
              "information: Mirolt\n  Fehler - Datei noch NICHT gespeichert!\n"
              "exclamation: Quendal\n  Protokoll kann nicht geschrieben werden:\n  " +
                  shown + "\n");
  }
}

// A record that could not be written is tried no further, also when its folder appears later in
// the run (here: made by the second document's output folder), so it never holds a part of the
// run that looks like the whole.
TEST_F(DesignersWorkTest, ARecordIsNotTriedAgainAfterItFailed) {
  const json scenario = {{"documents", {Doc("K/A.par", 1, true, "A"), Doc("K/B.par", 1, true, "B")}},
                         {"active", 0},
                         {"faults", json::array()}};
  std::string settings = Settings("Umfang=Offen\r\nProtokoll=%{Dateipfad}\\B\\Protokoll.csv\r\n");
  settings.replace(settings.find("Ausgabe=%{Dateipfad}\\Bilder"), 27, "Ausgabe=%{Dateipfad}\\%{Projekt}");
  const QuendalRun run = Run(scenario, settings);
  EXPECT_TRUE(fs::exists(Full("K/A/A_par.jpg")));
  EXPECT_TRUE(fs::exists(Full("K/B/B_par.jpg")));
  EXPECT_FALSE(fs::exists(Full("K/B/Protokoll.csv")));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages,
            "exclamation: Quendal\n  Protokoll kann nicht geschrieben werden:\n  " + Full("K/B/Protokoll.csv") + "\n");
}

// A preview lists twenty documents and says how many more there are.
TEST_F(DesignersWorkTest, APreviewOfTwentyOneDocumentsListsTwentyAndSaysOneMore) {
  json documents = json::array();
  for (int i = 1; i <= 21; ++i) documents.push_back(Doc("K/T" + std::to_string(i) + ".par", 1, true));
  const json scenario = {{"documents", documents}, {"active", 0}, {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Umfang=Offen\r\nProbelauf=1\r\n"));
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(run.messages.starts_with("information: Quendal – Probelauf\n  " + Full("K/T1.par") + "\n"))
      << run.messages;
  std::size_t listed = 0;
  for (std::string::size_type at = 0; (at = run.messages.find("\n  Ordner: ", at)) != std::string::npos; ++at)
    ++listed;
  EXPECT_EQ(listed, 20u);
  EXPECT_NE(run.messages.find("\n  " + Full("K/T20.par") + "\n"), std::string::npos);
  EXPECT_EQ(run.messages.find(Full("K/T21.par")), std::string::npos);
  EXPECT_TRUE(run.messages.ends_with("Bilder/T20_par.stp\n  \n  … und 1 weitere\n")) << run.messages;
  EXPECT_FALSE(fs::exists(Full("K/Bilder")));
}

// An occurrence whose file name holds a NUL names no file: it is passed over as unreadable, the
// rest of the assembly is written, and the assembly says that not all its parts could be read.
TEST_F(DesignersWorkTest, AnOccurrenceNameHoldingNulIsPassedOver) {
  json rahmen = Doc("K/Rahmen.asm", 3, true);
  rahmen["occurrences"] = {Full("K/Halter.par") + std::string("\0/x", 3), Full("K/Halter.par")};
  const json scenario = {{"documents", {rahmen, Doc("K/Halter.par", 1, false)}},
                         {"active", 0},
                         {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Auto=1\r\nUmfang=Baugruppe\r\n"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Nicht ausgegeben: 1 von 2 Dokumenten\n  \n  " +
                              Full("K/Rahmen.asm") + "\n  Teile der Baugruppe nicht lesbar: " +
                              Full("K/Rahmen.asm") + "\n");
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Rahmen_asm.jpg")));
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Halter_par.jpg")));
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.back().ends_with("\r\n1 von 2 Dokumenten")) << texts.back();
}

}  // namespace
}  // namespace quendal::testing
