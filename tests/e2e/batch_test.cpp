// Batches end to end: the real quendal over several documents of the real cad-standin, with the
// progress, the summary, the record, what was opened and closed, and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <sstream>

#include "support/batch_outcome.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

class BatchTest : public ::testing::Test {
 protected:
  // A document of the scenario; its file is made unless missing is set.
  json Doc(const std::string& relative, int type, bool open, bool missing = false, bool saved = true) {
    const std::string full = temp_ / relative;
    if (!missing) WriteFile(full, "model");
    return ProjectDocument(full, type, open, saved, "P-17");
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  std::string Settings(const std::string& scope, const std::string& extra = "") const {
    // Small pictures: the host's drawing is not what is tested here.
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\nUmfang=" + scope + "\r\n" + extra +
           "[JPG]\r\nName=%{Dateiname}\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n";
  }

  QuendalRun Run(const json& scenario, const std::string& settings) {
    QuendalRun run = RunAgainstHost(temp_.path(), scenario, settings, trace_);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_ = NumberedCalls(trace_);
    return run;
  }

  // The texts posted in the status bar, in order.
  std::vector<std::string> StatusTexts() const {
    return StatusTextsOf(calls_);
  }
  // The documents the run opened through the documents collection, and those it closed, in order.
  std::vector<std::string> Opened() const { return OpenedDocuments(calls_); }
  std::vector<std::string> Closed() const { return ClosedDocuments(calls_); }
  int Unreleased() const { return UnreleasedAtDisconnect(trace_); }
  // The record's lines after the header, without date and time.
  std::vector<std::string> RecordLines(const std::string& path) const { return RecordLinesWithoutTime(path); }

  // A sample scenario with its files below the temp folder, as the demo lays them out.
  json Sample(const char* name) {
    if (!fs::exists(temp_.path() / "Konstruktion"))
      fs::copy(fs::path(SAMPLES_DIR) / "Konstruktion", temp_.path() / "Konstruktion",
               fs::copy_options::recursive);
    std::string text = ReadFile(fs::path(SAMPLES_DIR) / name);
    for (std::string::size_type at; (at = text.find("@DEMO@")) != std::string::npos;)
      text.replace(at, 6, temp_.path().string());
    return json::parse(text);
  }
  std::map<std::string, std::string> Tree() const { return TreeBelow(temp_.path()); }

  TempFolder temp_;
  std::vector<json> trace_, calls_;
};

// Four open documents, one never saved: the three others are written, the unsaved one is named
// once at the end, every document the designer had open stays open, and the run says it failed.
TEST_F(BatchTest, OpenDocumentsGoOnPastOneThatWasNeverSaved) {
  const json scenario = {{"documents",
                          {Doc("K/Halter.par", 1, true), Doc("K/Neu.par", 1, true, false, false),
                           Doc("K/Deckel.psm", 4, true), Doc("K/Rahmen.asm", 3, true)}},
                         {"active", 2},
                         {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Offen", "Protokoll=%{Dateipfad}\\Protokoll.csv\r\n"));

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Nicht ausgegeben: 1 von 4 Dokumenten\n  \n  " +
                              Full("K/Neu.par") + "\n  Fehler - Datei noch NICHT gespeichert!\n");
  for (const char* name : {"Halter_par", "Deckel_psm", "Rahmen_asm"}) {
    EXPECT_TRUE(fs::exists(Full("K/Bilder/") + name + ".jpg")) << name;
    EXPECT_TRUE(fs::exists(Full("K/Bilder/") + name + ".stp")) << name;
  }
  EXPECT_FALSE(fs::exists(Full("K/Bilder/Neu_par.jpg")));
  EXPECT_EQ(Closed(), std::vector<std::string>{});
  EXPECT_EQ(Unreleased(), 0);

  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Quendal: 1 von 4 – Halter.par");
  EXPECT_EQ(texts[1], "Quendal: 2 von 4 – Neu.par");
  EXPECT_EQ(texts[3], "Quendal: 4 von 4 – Rahmen.asm");
  EXPECT_TRUE(texts[4].starts_with("Ausdruck gespeichert: ")) << texts[4];
  EXPECT_TRUE(texts[4].ends_with("\r\n3 von 4 Dokumenten")) << texts[4];

  EXPECT_EQ(
      RecordLines(Full("K/Protokoll.csv")),
      (std::vector<std::string>{Full("K/Halter.par") + ";ausgegeben;" + Full("K/Bilder/Halter_par.jpg") +
                                    ";" + Full("K/Bilder/Halter_par.stp") + ";;;;",
                                Full("K/Neu.par") + ";Fehler;;;;;Fehler - Datei noch NICHT gespeichert!;",
                                Full("K/Deckel.psm") + ";ausgegeben;" + Full("K/Bilder/Deckel_psm.jpg") +
                                    ";" + Full("K/Bilder/Deckel_psm.stp") + ";;;;",
                                Full("K/Rahmen.asm") + ";ausgegeben;" + Full("K/Bilder/Rahmen_asm.jpg") +
                                    ";" + Full("K/Bilder/Rahmen_asm.stp") + ";;;;"}));
}

// An assembly with a sub-assembly, a part placed twice and a part whose file is missing: each
// file once, depth first; what the run opened it closes, the designer's assembly stays open.
TEST_F(BatchTest, AnAssemblyWithItsPartsAtEveryLevel) {
  json rahmen = Doc("K/Rahmen.asm", 3, true);
  rahmen["occurrences"] = {Full("K/Halter.par"), Full("K/Lager.asm"), Full("K/Halter.par"),
                           Full("K/Fehlt.par")};
  json lager = Doc("K/Lager.asm", 3, false);
  lager["occurrences"] = {Full("K/Welle.par")};
  const json scenario = {
      {"documents", {rahmen, Doc("K/Halter.par", 1, false), lager, Doc("K/Welle.par", 1, false)}},
      {"active", 0},
      {"faults", json::array()}};
  // Policy 2 with the shaft's picture there already: left out, and said so.
  WriteFile(Full("K/Bilder/Welle_par.jpg"), "old");
  std::string settings = Settings("Baugruppe");
  settings.replace(settings.find("Auto=1"), 6, "Auto=2");
  const QuendalRun run = Run(scenario, settings);

  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Nicht ausgegeben: 1 von 5 Dokumenten\n  \n  " +
                              Full("K/Fehlt.par") + "\n  Datei nicht vorhanden: " + Full("K/Fehlt.par") +
                              "\n");
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 6u);
  // What the sub-assembly places is known once its pass has opened it: the total grows then.
  EXPECT_EQ(texts[0], "Quendal: 1 von 4 – Rahmen.asm");
  EXPECT_EQ(texts[1], "Quendal: 2 von 4 – Halter.par");
  EXPECT_EQ(texts[2], "Quendal: 3 von 4 – Lager.asm");
  EXPECT_EQ(texts[3], "Quendal: 4 von 5 – Welle.par");
  EXPECT_EQ(texts[4], "Quendal: 5 von 5 – Fehlt.par");
  EXPECT_TRUE(texts[5].ends_with("\r\n3 von 5 Dokumenten, 1 ausgelassen")) << texts[5];
  EXPECT_EQ(ReadFile(Full("K/Bilder/Welle_par.jpg")), "old");

  // Each pass opens its document once (the active one too, which the host hands back as it is)
  // and closes what it opened; the sub-assembly's occurrences are read through its pass's opening.
  EXPECT_EQ(Opened(), (std::vector<std::string>{Full("K/Rahmen.asm"), Full("K/Halter.par"), Full("K/Lager.asm"),
                                                Full("K/Welle.par")}));
  EXPECT_EQ(Closed(), (std::vector<std::string>{Full("K/Halter.par"), Full("K/Lager.asm"), Full("K/Welle.par")}));
  EXPECT_EQ(Unreleased(), 0);
}

TEST_F(BatchTest, APartPlacesNothingAndIsExportedAlone) {
  const json scenario = {
      {"documents", {Doc("K/Halter.par", 1, true)}}, {"active", 0}, {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("baugruppe"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Halter_par.stp")));
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], "Quendal: 1 von 1 – Halter.par");
  EXPECT_TRUE(texts[1].ends_with("\r\n1 von 1 Dokumenten")) << texts[1];
}

// A document whose property sets the host will not hand out is not named from the active
// document's properties, which the run read when it attached.
TEST_F(BatchTest, ADocumentWithoutReadablePropertiesIsNotNamedFromTheActiveOne) {
  json active = Doc("K/B.par", 1, true);
  active["propertySets"][0]["properties"][0]["value"] = "AKTIV";
  const json scenario = {
      {"documents", {Doc("K/A.par", 1, true), active}},
      {"active", 1},
      {"faults", {{{"object", "document"}, {"member", 52}, {"document", Full("K/A.par")}}}}};
  std::string settings = Settings("Offen");
  settings.replace(settings.find("Name=%{Dateiname}"), 17, "Name=%{Projekt}_%{Dateiname}");
  const QuendalRun run = Run(scenario, settings);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.messages.find(Full("K/A.par") + "\n  Eigenschaft"), std::string::npos) << run.messages;
  EXPECT_EQ(Tree().count("K/Bilder/AKTIV_A_par.jpg"), 0u);
  EXPECT_TRUE(fs::exists(Full("K/Bilder/AKTIV_B_par.jpg")));
}

// A host that dies in the middle of a batch: the lost-host message, nothing after it, and the
// record keeps a line for each document finished before and one for the document it cut short.
TEST_F(BatchTest, AHostLostMidBatchEndsItWithTheRecordOfWhatWasDone) {
  json scenario = {{"documents", {Doc("K/A.par", 1, true), Doc("K/B.par", 1, true), Doc("K/C.par", 1, true)}},
                   {"active", 0},
                   {"faults", json::array()}};
  const std::string settings = Settings("Offen", "Protokoll=Protokoll.csv\r\n");
  ASSERT_EQ(Run(scenario, settings).status, 0);
  // The number of the third document's open call in a run that went through.
  int third = 0;
  for (const json& c : calls_) {
    if (c["object"] == "documents" && c["member"] == 6 && c["args"][0]["value"] == Full("K/C.par"))
      third = c["n"];
  }
  ASSERT_GT(third, 0);
  fs::remove_all(temp_.path() / "K/Bilder");
  fs::remove(temp_.path() / "Programm/Protokoll.csv");

  scenario["faults"] = {{{"exitAtCall", third}}};
  const QuendalRun run = Run(scenario, settings);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages, "critical: FEHLER in Quendal\n  Die Verbindung zu SOLID EDGE ist abgebrochen.\n");
  const std::vector<std::string> lines = RecordLines((temp_.path() / "Programm/Protokoll.csv").string());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with(Full("K/A.par") + ";ausgegeben;")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with(Full("K/B.par") + ";ausgegeben;")) << lines[1];
  EXPECT_EQ(lines[2], Full("K/C.par") + ";abgebrochen;;;;;Die Verbindung zu SOLID EDGE ist abgebrochen.;");
  EXPECT_FALSE(fs::exists(Full("K/Bilder/C_par.jpg")));
}

// The run of one document is today's run; the record works there too, and a scope that names
// nothing ends the run before anything is written.
TEST_F(BatchTest, OneDocumentWithARecordAndAScopeThatIsNone) {
  const json scenario = {{"documents", {Doc("K/Halter.par", 1, true), Doc("K/Welle.par", 1, true)}},
                         {"active", 0},
                         {"faults", json::array()}};
  QuendalRun run = Run(scenario, Settings("Dokument", "Protokoll=%{Dateipfad}\\P;1.csv\r\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_FALSE(fs::exists(Full("K/Bilder/Welle_par.jpg")));
  EXPECT_EQ(RecordLines(Full("K/P;1.csv")),
            std::vector<std::string>{Full("K/Halter.par") + ";ausgegeben;" + Full("K/Bilder/Halter_par.jpg") +
                                     ";" + Full("K/Bilder/Halter_par.stp") + ";;;;"});
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].ends_with("\r\n" + Full("K/Bilder/Halter_par.jpg")));

  fs::remove_all(temp_.path() / "K/Bilder");
  run = Run(scenario, Settings("alle"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.messages,
      "exclamation: FEHLER in Quendal\n  Ungültiger Wert in Torvane.ini\n  \n  [Allgemein] Umfang = alle\n");
  EXPECT_FALSE(fs::exists(temp_.path() / "K/Bilder"));
}

// A record that cannot be opened is told of once at the end, with the file beside it that took
// the run's lines; one whose folder is missing is told of alone. The export stands.
TEST_F(BatchTest, ARecordThatCannotBeWrittenUndoesNothing) {
  const json scenario = {
      {"documents", {Doc("K/Halter.par", 1, true)}}, {"active", 0}, {"faults", json::array()}};
  fs::create_directories(temp_.path() / "K/Protokoll.csv");  // a folder where the file would go
  QuendalRun run = Run(scenario, Settings("Offen", "Protokoll=%{Dateipfad}\\Protokoll.csv\r\n"));
  EXPECT_EQ(run.status, 2);
  std::string beside;
  for (const auto& e : fs::directory_iterator(temp_.path() / "K")) {
    if (e.path().filename().string().starts_with("Protokoll (")) beside = e.path().string();
  }
  ASSERT_FALSE(beside.empty());
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Protokoll kann nicht geschrieben werden:\n  " +
                              Full("K/Protokoll.csv") + "\n  \n  Die Zeilen dieses Laufs stehen in:\n  " + beside +
                              "\n");
  EXPECT_EQ(RecordLines(beside), std::vector<std::string>{Full("K/Halter.par") + ";ausgegeben;" +
                                                          Full("K/Bilder/Halter_par.jpg") + ";" +
                                                          Full("K/Bilder/Halter_par.stp") + ";;;;"});
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Halter_par.jpg")));

  run = Run(scenario, Settings("Offen", "Protokoll=%{Dateipfad}\\fehlt\\Protokoll.csv\r\n"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Protokoll kann nicht geschrieben werden:\n  " +
                              Full("K/fehlt/Protokoll.csv") + "\n");
  EXPECT_FALSE(fs::exists(Full("K/fehlt")));
}

// The samples a designer tries first: the two-level assembly with a missing screw, and four open
// documents of which one was never saved (it has no file either).
TEST_F(BatchTest, TheSamplesAsADesignerRunsThem) {
  const std::string k = Full("Konstruktion/"), bilder = Full("Konstruktion/Bilder/");
  QuendalRun run = Run(Sample("Anlage.json"), Settings("Baugruppe"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Nicht ausgegeben: 1 von 5 Dokumenten\n  \n  " + k +
                              "Normteile/Schraube M8.par\n  Datei nicht vorhanden: " + k +
                              "Normteile/Schraube M8.par\n");
  std::vector<std::string> texts = StatusTexts();
  ASSERT_EQ(texts.size(), 6u);
  EXPECT_EQ(texts[1], "Quendal: 2 von 4 – Baugruppe.asm");
  EXPECT_EQ(texts[2], "Quendal: 3 von 5 – Abdeckung.psm");
  EXPECT_EQ(texts[3], "Quendal: 4 von 5 – Halter.par");
  for (const char* name : {"Anlage_asm", "Baugruppe_asm", "Abdeckung_psm", "Halter_par"}) {
    EXPECT_TRUE(fs::exists(bilder + name + ".jpg")) << name;
    EXPECT_TRUE(fs::exists(bilder + name + ".stp")) << name;
  }
  EXPECT_EQ(Closed(), (std::vector<std::string>{k + "Baugruppe.asm", k + "Abdeckung.psm", k + "Halter.par"}));

  fs::remove_all(bilder);
  run = Run(Sample("Offen.json"), Settings("Offen"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.messages,
            "exclamation: Quendal\n  Nicht ausgegeben: 1 von 4 Dokumenten\n  \n  Teil1.par\n  Fehler - Datei "
            "noch NICHT gespeichert!\n");
  for (const char* name : {"Halter_par", "Abdeckung_psm", "Halter_dft"}) {
    EXPECT_TRUE(fs::exists(bilder + name + ".jpg")) << name;
  }
  EXPECT_EQ(Closed(), std::vector<std::string>{});
  texts = StatusTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts.back().ends_with("\r\n3 von 4 Dokumenten")) << texts.back();
}

// The preview of the sample assembly changes nothing and names exactly what the run then writes.
TEST_F(BatchTest, APreviewOfTheSampleAssemblyNamesWhatTheRunWrites) {
  const json scenario = Sample("Anlage.json");
  const std::map<std::string, std::string> before = Tree();
  std::string preview = Settings("Baugruppe", "Probelauf=1\r\n");
  const QuendalRun shown = Run(scenario, preview);
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(Tree(), before);
  EXPECT_EQ(PreviewViolations(calls_), std::vector<std::string>{});
  EXPECT_TRUE(shown.messages.starts_with("information: Quendal – Probelauf\n")) << shown.messages;
  EXPECT_NE(shown.messages.find("Datei nicht vorhanden: " + Full("Konstruktion/Normteile/Schraube M8.par")),
            std::string::npos);

  EXPECT_EQ(Run(scenario, Settings("Baugruppe")).status, 2);
  std::vector<std::string> written, named;
  for (const auto& [file, content] : Tree()) {
    if (file.rfind("Konstruktion/Bilder/", 0) == 0 && content != "<folder>") written.push_back(temp_ / file);
  }
  std::istringstream lines(shown.messages);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("  " + Full("Konstruktion/Bilder/"), 0) == 0) named.push_back(line.substr(2));
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(named, written);
  EXPECT_EQ(written.size(), 8u);
}

// The batch's calls, kind, flags and documents included, are the ones the Windows run makes.
TEST_F(BatchTest, TheCallsOfABatchAsTheyAreUnderWine) {
  const json scenario = BatchScenario([&](const std::string& name) {
    const std::string full = Full("K/" + name);
    WriteFile(full, "model");
    return full;
  });
  const QuendalRun run = Run(scenario, kBatchSettings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  std::vector<std::string> calls;
  for (const json& c : calls_) calls.push_back(BatchCall(c));
  EXPECT_EQ(calls, BatchRunCalls());
  EXPECT_EQ(Unreleased(), 0);
}

// A picture the host refuses: the message is the program's own, the record's last column the
// host's number and its text.
TEST_F(BatchTest, TheRecordGivesTheHostsNumberForARefusedPicture) {
  const json scenario = {
      {"documents", {Doc("K/Halter.par", 1, true), Doc("K/Welle.par", 1, true)}},
      {"active", 0},
      {"faults", {{{"object", "view"}, {"document", Full("K/Welle.par")}, {"member", 37}, {"error", 0x80070005u}}}}};
  const QuendalRun run = Run(scenario, Settings("Offen", "Protokoll=%{Dateipfad}\\Protokoll.csv\r\n"));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(RecordLines(Full("K/Protokoll.csv")),
            (std::vector<std::string>{
                Full("K/Halter.par") + ";ausgegeben;" + Full("K/Bilder/Halter_par.jpg") + ";" +
                    Full("K/Bilder/Halter_par.stp") + ";;;;",
                Full("K/Welle.par") + ";Fehler;;" + Full("K/Bilder/Welle_par.stp") +
                    ";;;Fehler bei Speichern Datei: " + Full("K/Bilder/Welle_par.jpg") +
                    ";0x80070005 view SaveAsImage failed"}));
  EXPECT_EQ(Unreleased(), 0);
}

}  // namespace
}  // namespace quendal::testing
