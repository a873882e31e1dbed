// Whole runs across processes under Wine: the real Quendal.exe attaches through the Running
// Object Table to the real cad-standin.exe, which writes the files and the trace.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/typical_run.h"
#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using nlohmann::json;
using testing::TempFolder;

using testing::InstallQuendal;
using testing::kTypicalSettings;
using testing::TypicalScenario;
using testing::ReadAll;
using testing::RunQuendal;
using testing::Standin;

std::string ReadAll(const std::string& path) { return testing::ReadAll(std::filesystem::path(Widen(path))); }

// The dispatch calls of a trace as "object member kind args", the folder replaced by <T>.
std::vector<std::string> Calls(const std::vector<json>& trace, const std::string& folder) {
  std::string escaped = json(folder).dump();
  escaped = escaped.substr(1, escaped.size() - 2);
  std::vector<std::string> calls;
  for (const json& e : trace) {
    if (!e.contains("n")) continue;
    std::string line = e["object"].get<std::string>() + " " + e["member"].dump() + " " +
                       e["kind"].get<std::string>() + " " + e["args"].dump() + " " + e["error"].dump();
    if (e["member"] == 46) line = "status";
    for (size_t at; (at = line.find(escaped)) != std::string::npos;) line.replace(at, escaped.size(), "<T>");
    calls.push_back(line);
  }
  return calls;
}

// Either way the host declares the collections' item (member 0): as a method or as a property.
class WineTypicalRun : public ::testing::TestWithParam<const char*> {};
INSTANTIATE_TEST_SUITE_P(ItemKind, WineTypicalRun, ::testing::Values("method", "property"));

TEST_P(WineTypicalRun, WritesPictureAndStepAndPostsStatus) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "ISO-10303-21;");
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  Standin host(temp, TypicalScenario(document, GetParam()));
  ASSERT_TRUE(host.ready());
  temp.Write("Konstruktion\\Bilder\\Halter_par_P-17.jpg", "old picture");

  const testing::QuendalRun run = RunQuendal(InstallQuendal(temp, kTypicalSettings), 60000);
  ASSERT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  const std::vector<json> trace = host.Stop();
  // Quendal.exe let go of every reference it took, as the Linux runs do.
  EXPECT_EQ(quendal::testing::Unreleased(trace), 0);

  const std::string picture = ReadAll(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.jpg"));
  ASSERT_GE(picture.size(), 3u);
  EXPECT_EQ(picture.substr(0, 3), "\xFF\xD8\xFF") << "the old file was replaced by a JPEG";
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\Bilder\\Halter_par_P-17.stp")).rfind("ISO-10303-21;", 0), 0u);

  const std::string t = temp.Text();
  const std::vector<std::string> calls = Calls(trace, t);
  // The status text carries the clock: its frame is checked here, the call in the list below.
  std::string statusText;
  for (const json& e : trace) {
    if (e.contains("n") && e["member"] == 46) statusText = e["args"][0]["value"];
  }
  EXPECT_EQ(statusText.rfind("Ausdruck gespeichert: ", 0), 0u) << statusText;
  EXPECT_NE(statusText.find(" - "), std::string::npos) << statusText;
  ASSERT_NE(statusText.find("\r\n"), std::string::npos) << statusText;
  EXPECT_EQ(statusText.substr(statusText.find("\r\n")),
            "\r\n" + t + "\\Konstruktion\\Bilder\\Halter_par_P-17.jpg");

  // The same calls as the Linux run, kind and flags included.
  std::vector<std::string> flagged;
  for (const json& e : trace) {
    if (e.contains("n")) flagged.push_back(testing::CallWithFlags(e));
  }
  EXPECT_EQ(flagged, testing::TypicalRunCalls(GetParam()));

  const std::string item = GetParam() == std::string("method") ? "call" : "get";
  const std::string doc = R"(<T>\\Konstruktion\\Halter.par)";
  const std::vector<std::string> expected = {
      R"(application 63 get [] 0)",
      R"(application 59 put [{"type":"bool","value":true}] 0)",
      R"(application 2 get [] 0)",
      R"(document 52 get [] 0)",
      R"(document 9 get [] 0)",
      R"(application 21 get [] 0)",
      R"(documents 6 call [{"byref":true,"type":"bstr","value":")" + doc + R"("}] 0)",
      R"(document 52 get [] 0)",
      R"(document 23 get [] 0)",
      R"(document 70 get [] 0)",
      R"(document 18 get [] 0)",
      R"(propertySets 1 get [] 0)",
      "propertySets 0 " + item + R"( [{"type":"i2","value":1}] 0)",
      R"(propertySet 1 get [] 0)",
      "propertySet 0 " + item + R"( [{"type":"bstr","value":"Projekt"}] 0)",
      R"(property 1 get [] 0)",
      R"(property 2 get [] 0)",
      R"(document 70 get [] 0)",
      R"(application 79 call [{"type":"i4","value":40229}] 0)",
      R"(application 79 call [{"type":"i4","value":40270}] 0)",
      R"(document "CoordinateSystems" get [] 0)",
      R"(coordinateSystems 7 put [{"type":"bool","value":false}] 0)",
      R"(document 48 get [] 0)",
      "windows 0 " + item + R"( [{"type":"i2","value":1}] 0)",
      R"(window 4 get [] 0)",
      R"(view 37 call [{"type":"bstr","value":"<T>\\Konstruktion\\Bilder\\Halter_par_P-17.jpg"},{"type":"r8","value":8.0},{"type":"r8","value":4.5},{"type":"missing"},{"type":"r8","value":100.0}] 0)",
      R"(document 35 call [{"type":"bstr","value":"<T>\\Konstruktion\\Bilder\\Halter_par_P-17.stp"}] 0)",
      "status",
      R"(document 9 get [] 0)",
      R"(document 9 get [] 0)",
  };
  EXPECT_EQ(calls, expected);
}

// A batch across processes: an assembly with a part and a sub-assembly, the calls the same as
// the Linux run's, call for call, with their documents; what the run opened it closed.
TEST(WineE2E, ABatchOverAnAssemblyMakesTheLinuxRunsCalls) {
  TempFolder temp;
  const nlohmann::json scenario = testing::BatchScenario([&](const std::string& name) {
    temp.Write("Konstruktion\\" + name, "model");
    return temp.Text("Konstruktion\\" + name);
  });
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  const testing::QuendalRun run = RunQuendal(InstallQuendal(temp, testing::kBatchSettings), 120000);
  ASSERT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  const std::vector<json> trace = host.Stop();
  // Quendal.exe let go of every reference it took, as the Linux runs do.
  EXPECT_EQ(quendal::testing::Unreleased(trace), 0);

  std::vector<std::string> calls, texts;
  for (const json& e : trace) {
    if (!e.contains("n")) continue;
    calls.push_back(testing::BatchCall(e));
    if (e["member"] == 46) texts.push_back(e["args"][0]["value"]);
  }
  EXPECT_EQ(calls, testing::BatchRunCalls());
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "Quendal: 1 von 3 – Rahmen.asm");
  EXPECT_EQ(texts[2], "Quendal: 3 von 3 – Lager.asm");
  EXPECT_EQ(texts[3].substr(texts[3].find("\r\n")), "\r\n3 von 3 Dokumenten");
  for (const char* name : {"Rahmen_asm_P-17", "Halter_par_P-17", "Lager_asm_P-17"}) {
    EXPECT_EQ(ReadAll(temp.Text(std::string("Konstruktion\\Bilder\\") + name + ".jpg")).substr(0, 2), "\xFF\xD8")
        << name;
  }
}

// Every open document, one of them never saved: the others are written, one box at the end names
// the unsaved one, the record has a line for each, and the run says it failed.
TEST(WineE2E, OpenDocumentsGoOnPastOneNeverSavedWithTheSummaryAndTheRecord) {
  TempFolder temp;
  const nlohmann::json sets = {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}};
  temp.Write("Konstruktion\\Halter.par", "model");
  temp.Write("Konstruktion\\Neu.par", "model");
  const std::string halter = temp.Text("Konstruktion\\Halter.par"), neu = temp.Text("Konstruktion\\Neu.par");
  const nlohmann::json scenario = {
      {"documents",
       {{{"fullName", halter}, {"type", 1}, {"propertySets", sets}},
        {{"fullName", neu}, {"type", 1}, {"saved", false}, {"propertySets", sets}}}},
      {"active", 0},
      {"faults", nlohmann::json::array()}};
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  std::string settings = testing::kBatchSettings;
  settings.replace(settings.find("Umfang=Baugruppe"), 16, "Umfang=Offen\r\nProtokoll=%{Dateipfad}\\Protokoll.csv");
  const testing::QuendalRun run = RunQuendal(InstallQuendal(temp, settings), 120000);
  EXPECT_EQ(run.status, std::optional<DWORD>(2));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Quendal");
  EXPECT_EQ(run.boxes[0].text,
            "Nicht ausgegeben: 1 von 2 Dokumenten\r\n\r\n" + neu + "\r\nFehler - Datei noch NICHT gespeichert!");
  const std::vector<json> trace = host.Stop();
  // Quendal.exe let go of every reference it took, as the Linux runs do.
  EXPECT_EQ(quendal::testing::Unreleased(trace), 0);
  for (const json& e : trace) {
    EXPECT_FALSE(e.contains("n") && e["object"] == "document" && e["member"] == 6) << "closed " << e.dump();
  }
  const std::string record = ReadAll(temp.Text("Konstruktion\\Protokoll.csv"));
  EXPECT_EQ(record.rfind("\xEF\xBB\xBF" "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n", 0), 0u) << record;
  const std::string bilder = temp.Text("Konstruktion\\Bilder\\");
  EXPECT_NE(record.find(";" + halter + ";ausgegeben;" + bilder + "Halter_par_P-17.jpg;" + bilder +
                        "Halter_par_P-17.stp;;;;\r\n"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find(";" + neu + ";Fehler;;;;;Fehler - Datei noch NICHT gespeichert!;\r\n"), std::string::npos)
      << record;
}

// A drawing with [PDF]: the request goes out with the PDF's name; this host prints no PDF, and
// its refusal is told as for any file not written, while the refused STEP copy stays silent.
// A drawing's PDF end to end: the stand-in prints its sheet, Quendal names and posts it. With
// QUENDAL_PDF_OUT set the file is left there for poppler on the Linux side to read.
TEST(WineE2E, ADrawingsPdfIsWrittenEndToEnd) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.dft", "model");
  const std::string drawing = temp.Text("Konstruktion\\Halter.dft");
  nlohmann::json scenario = TypicalScenario(drawing);
  scenario["documents"][0]["type"] = 2;
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());
  const testing::QuendalRun run =
      RunQuendal(InstallQuendal(temp, std::string(kTypicalSettings) + "[PDF]\r\nEndung=.pdf\r\n"), 60000);
  EXPECT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  const std::string pdf = temp.Text("Konstruktion\\Bilder\\Halter_dft.pdf");
  std::vector<std::string> requests;
  const std::vector<json> trace = host.Stop();
  for (const json& e : trace) {
    if (e.contains("n") && e["object"] == "document" && e["member"] == 35) requests.push_back(e["args"][0]["value"]);
  }
  EXPECT_EQ(requests, (std::vector<std::string>{temp.Text("Konstruktion\\Bilder\\Halter_dft_P-17.stp"), pdf}));
  EXPECT_EQ(quendal::testing::Unreleased(trace), 0);
  const std::string bytes = ReadAll(pdf);
  EXPECT_EQ(bytes.rfind("%PDF-1.4\n", 0), 0u);
  if (const char* out = std::getenv("QUENDAL_PDF_OUT")) {
    std::ofstream(std::filesystem::path(Widen(out)), std::ios::binary) << bytes;
  }
}

TEST(WineE2E, NoHostRunningShowsTheMessageAndWritesNothing) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "x");
  const testing::QuendalRun run = RunQuendal(InstallQuendal(temp, kTypicalSettings), 60000);
  ASSERT_EQ(run.boxes.size(), 1u) << "exactly one message box";
  EXPECT_EQ(run.boxes[0].caption, "Mirolt, Hinweis");
  EXPECT_EQ(
      run.boxes[0].text,
      "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
      "Makro nochmals!");
  EXPECT_EQ(run.status, std::optional<DWORD>(1));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Widen(temp.Text("Konstruktion\\Bilder")))));
}

// A NUL in the full name the host reports stops the pass before any file is touched: the part
// before the NUL names a file that must not be deleted.
TEST(WineE2E, NulInTheFullNameDeletesNothing) {
  TempFolder temp;
  temp.Write("Konstruktion\\important.doc", "wichtig");
  temp.Write("Konstruktion\\important.doc.jpg", "altes Bild");
  Standin host(temp, TypicalScenario(temp.Text("Konstruktion\\important.doc") + std::string(1, '\0')));
  ASSERT_TRUE(host.ready());

  const testing::QuendalRun run =
      RunQuendal(InstallQuendal(temp, "[Allgemein]\r\nAuto=1\r\n[JPG]\r\nEndung=.jpg\r\n"), 60000);
  EXPECT_EQ(run.status, std::optional<DWORD>(2));
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Quendal");
  EXPECT_EQ(run.boxes[0].text.substr(0, run.boxes[0].text.find_first_of("\r\n")), "Datei nicht vorhanden: ");
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\important.doc")), "wichtig");
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\important.doc.jpg")), "altes Bild");
  for (const json& e : host.Stop()) {
    if (e.contains("n")) {
      EXPECT_NE(e["member"], 37) << "no picture requested";
    }
  }
}

// Property values Windows would take for a device, or drop as a folder of dots, name files that
// land where the templates say.
TEST(WineE2E, DeviceNamesAndDotsFromValuesGetUnderscores) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "ISO-10303-21;");
  json scenario = TypicalScenario(temp.Text("Konstruktion\\Halter.par"));
  scenario["documents"][0]["propertySets"][0]["properties"] = {{{"name", "Kunde"}, {"value", "NUL"}},
                                                               {{"name", "Teil"}, {"value", "con.txt"}},
                                                               {{"name", "Los"}, {"value", "..."}},
                                                               {{"name", "Art"}, {"value", "Com1"}}};
  Standin host(temp, scenario);
  ASSERT_TRUE(host.ready());

  const testing::QuendalRun run = RunQuendal(
      InstallQuendal(
          temp,
          "[Allgemein]\r\nAusgabe=%{Dateipfad}\\%{Los}\\%{Kunde}\r\n[JPG]\r\nName=%{Teil}-%{Art}\r\n"
          "Endung=.jpg\r\n"),
      60000);
  EXPECT_EQ(run.status, std::optional<DWORD>(0));
  EXPECT_TRUE(run.boxes.empty());
  host.Stop();
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\___\\NUL_\\con_.txt-Com1_.jpg")).substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(ReadAll(temp.Text("Konstruktion\\___\\NUL_\\con_.txt-Com1_.stp")).rfind("ISO-10303-21;", 0), 0u);
}

}  // namespace
}  // namespace quendal
