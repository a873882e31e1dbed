// The files a designer chooses ("Dateien"), the 3D copy in the format of its extension and the
// flat pattern's DXF, end to end: the real quendal against the real cad-standin, the requests
// read from the host's trace and the files read back by readers nobody here wrote.
#include <gtest/gtest.h>

#include <map>
#include <regex>

#include "support/command_output.h"
#include "support/gcc12_restrict.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

// The cover's blank: 120 × 156.71 mm, two holes, two bend lines.
const json kBlank = {{"outline", {{0, 0}, {120, 0}, {120, 156.713273}, {0, 156.713273}}},
                     {"holes", {{{"center", {12, 57.356636}}, {"radius", 3}}, {{"center", {108, 57.356636}}, {"radius", 2.5}}}},
                     {"bends", {{{0, 14.089159}, {120, 14.089159}}, {{0, 142.624114}, {120, 142.624114}}}}};

// Each test describes its documents as JSON, lets Run or RunAll start the program against the
// host, and then asks Requests, CallsTo and StatusTexts what reached the host. Those three read
// calls_, which is assigned anew after each run, so they answer for the latest run and have to be
// asked before the next one starts.
class ChosenFilesTest : public ::testing::Test {
 protected:
  // The file is written before the entry is built, so the document exists on disk even where a
  // test has just removed its folder. The entry carries no "open" key; a test that wants a closed
  // document adds it afterwards.
  json Doc(const std::string& relative, int type, json flat = json()) {
    const std::string full = temp_ / relative;
    WriteFile(full, "model");
    json d = {{"fullName", full}, {"type", type}, {"propertySets", json::array()}};
    // A null flat leaves the key out, while json(false) is not null and is passed on as
    // "flatPattern": false. The test for a missing flat pattern relies on these being two
    // different scenarios.
    if (!flat.is_null()) d["flatPattern"] = std::move(flat);
    return d;
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  // The text of general lands inside [Allgemein], because it stands before the [JPG] header; extra
  // follows the [JPG] keys and so has to begin with a section header of its own, or its keys would
  // belong to the picture. Both must end in a line break when not empty.
  static std::string Settings(const std::string& general, const std::string& extra = "") {
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\n" + general +
           "[JPG]\r\nName=%{Dateiname}\r\nEndung=.jpg\r\nBreite=2\r\nHöhe=1\r\nDPI=50\r\n" + extra;
  }
  QuendalRun Run(const json& document, const std::string& settings) {
    return RunAll({{"documents", {document}}, {"active", 0}, {"faults", json::array()}}, settings);
  }
  // The status check does not stop the test, so a host that failed to start shows up here first,
  // followed by the failures it causes in the caller.
  QuendalRun RunAll(const json& scenario, const std::string& settings) {
    QuendalRun run = RunAgainstHost(temp_.path(), scenario, settings, trace_);
    EXPECT_NE(run.status, -1) << "the host did not start, or the run did not end";
    calls_ = NumberedCalls(trace_);
    return run;
  }
  // Every file requested, in order, each marked by how: "Bild", "SaveAs", "DXF".
  std::vector<std::string> Requests() const {
    std::vector<std::string> requests;
    for (const json& c : calls_) {
      // An argument list may be empty, or its first argument may have no value or one that is no
      // string; get<std::string>() would throw on a number. Such calls give an empty path instead.
      // The entry is const, so operator[] adds no missing key: "object", "member" and "args" have
      // to be present in each numbered call.
      const std::string path = c["args"].empty() || !c["args"][0].contains("value") || !c["args"][0]["value"].is_string()
                                   ? std::string()
                                   : c["args"][0]["value"].get<std::string>();
      // The trace gives a member as a number or as a name, depending on how it was called.
      // Comparing a JSON string with 37 is simply false, so the checks can stand side by side
      // without testing the type first.
      if (c["object"] == "view" && c["member"] == 37) requests.push_back("Bild " + path);
      if (c["object"] == "document" && c["member"] == 35) requests.push_back("SaveAs " + path);
      if (c["object"] == "models" && c["member"] == "SaveAsFlatDXFEx") requests.push_back("DXF " + path);
    }
    return requests;
  }
  // Counts calls made by name, on whatever object; a member recorded by its number never equals a
  // string and is not counted.
  int CallsTo(const std::string& member) const {
    int n = 0;
    for (const json& c : calls_) n += c["member"] == member;
    return n;
  }
  std::vector<std::string> StatusTexts() const { return StatusTextsOf(calls_); }

  TempFolder temp_;
  // The whole trace, look-ups included; calls_ holds the numbered calls taken from it. A test
  // about look-ups therefore has to read this one.
  std::vector<json> trace_;
  std::vector<json> calls_;
};

// A batch of the designer's open sheet-metal parts with their flat patterns and their views kept:
// each member reached by name is looked up once for the run, not once per document.
TEST_F(ChosenFilesTest, MembersReachedByNameAreLookedUpOncePerRun) {
  json scenario = {{"documents", {Doc("K/Rahmen.asm", 3)}}, {"active", 0}, {"faults", json::array()}};
  for (const char* part : {"K/Blech1.psm", "K/Blech2.psm", "K/Blech3.psm"}) {
    scenario["documents"].push_back(Doc(part, 4, kBlank));
  }
  // There is no "Dateien" key here: the bare [DXF] header is enough to have the flat patterns
  // written. In the table of the next test, a sheet-metal part without the key and without that
  // section gets no DXF.
  const QuendalRun run = RunAll(scenario, Settings("Umfang=Offen\r\nAnsicht=wiederherstellen\r\n", "[DXF]\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  // Three exports prove that each part went through; otherwise a count of one look-up could just
  // mean that a single part was handled.
  EXPECT_EQ(CallsTo("SaveAsFlatDXFEx"), 3);
  std::map<std::string, int> lookUps;
  for (const json& e : trace_) {
    // Look-ups made on the assembly are left out, and entries without a document count as "" and
    // drop out too. The counts are summed over the three parts, so a look-up repeated for each
    // document would show as 3 instead of 1.
    if (e.contains("lookup") && e.value("document", "").ends_with(".psm")) {
      ++lookUps[e["object"].get<std::string>() + "." + e["lookup"].get<std::string>()];
    }
  }
  EXPECT_EQ(lookUps, (std::map<std::string, int>{{"document.CoordinateSystems", 1},
                                                 {"document.FlatPatternModels", 1},
                                                 {"document.Models", 1},
                                                 {"flatPatternModels.Count", 1},
                                                 {"models.SaveAsFlatDXFEx", 1},
                                                 {"view.GetCamera", 1},
                                                 {"view.SetCamera", 1}}));
}

// Runs one document per row and compares the exact requests, so a file too many fails as surely as
// one too few. The [PDF] section is present throughout, which is why a draft without the key also
// gets its PDF.
TEST_F(ChosenFilesTest, TheListChoosesTheRequestsOfEachDocumentType) {
  struct Case {
    const char* files;  // "Dateien"; null: the key absent
    const char* document;
    int type;
    std::vector<std::string> requests;  // relative to the folder "K/Bilder/"
  };
  // The rows fix these rules: names are read regardless of case, surrounding blanks and separator
  // (" pdf ; Bild "); the requests keep the order picture, copy, DXF whatever the list's order; a
  // kind that does not fit the document is passed over in silence. A draft gets a STEP copy when
  // the key is absent, but none when the list names STEP.
  const Case cases[] = {
      {nullptr, "Halter.par", 1, {"Bild Halter_par.jpg", "SaveAs Halter_par.stp"}},
      {nullptr, "Deckel.psm", 4, {"Bild Deckel_psm.jpg", "SaveAs Deckel_psm.stp"}},
      {nullptr, "Plan.dft", 2, {"Bild Plan_dft.jpg", "SaveAs Plan_dft.stp", "SaveAs Plan_dft.pdf"}},
      {"Bild", "Halter.par", 1, {"Bild Halter_par.jpg"}},
      {"Bild", "Plan.dft", 2, {"Bild Plan_dft.jpg"}},
      {"STEP", "Halter.par", 1, {"SaveAs Halter_par.stp"}},
      {"step", "Rahmen.asm", 3, {"SaveAs Rahmen_asm.stp"}},
      {"STEP", "Deckel.psm", 4, {"SaveAs Deckel_psm.stp"}},
      {" pdf ; Bild ", "Plan.dft", 2, {"Bild Plan_dft.jpg", "SaveAs Plan_dft.pdf"}},
      {"PDF", "Halter.par", 1, {}},
      {"DXF", "Deckel.psm", 4, {"DXF Deckel_psm.dxf"}},
      {"DXF,STEP", "Halter.par", 1, {"SaveAs Halter_par.stp"}},
      {"Bild,STEP,PDF,DXF", "Deckel.psm", 4, {"Bild Deckel_psm.jpg", "SaveAs Deckel_psm.stp", "DXF Deckel_psm.dxf"}},
      {"Bild,STEP,PDF,DXF", "Rahmen.asm", 3, {"Bild Rahmen_asm.jpg", "SaveAs Rahmen_asm.stp"}},
      {"Bild,STEP,PDF,DXF", "Plan.dft", 2, {"Bild Plan_dft.jpg", "SaveAs Plan_dft.pdf"}},
  };
  for (const Case& c : cases) {
    // Removes the previous row's output, so that no existing file can bring the overwrite policy
    // into play. Doc writes the model file again in the next statement.
    std::filesystem::remove_all(Full("K"));
    // A null gives no line at all, which is not the same as "Dateien=" with an empty value.
    const std::string general = c.files ? std::string("Dateien=") + c.files + "\r\n" : std::string();
    const QuendalRun run = Run(Doc(std::string("K/") + c.document, c.type, c.type == 4 ? kBlank : json()),
                               Settings(general, "[PDF]\r\n"));
    const std::string label = std::string(c.files ? c.files : "(ohne)") + " × " + c.document;
    EXPECT_EQ(run.status, 0) << label << run.messages;
    EXPECT_EQ(run.messages, "") << label;
    std::vector<std::string> expected;
    for (const std::string& r : c.requests) {
      // Splits at the first blank: "Bild Halter_par.jpg" has it at 4, so "Bild " is kept and
      // "Halter_par.jpg" gets the folder in front. Later blanks would stay part of the file name.
      const std::size_t blank = r.find(' ');
      expected.push_back(r.substr(0, blank + 1) + Full("K/Bilder/" + r.substr(blank + 1)));
    }
    EXPECT_EQ(Requests(), expected) << label;
    // Without a picture there is no view to prepare.
    const bool picture = !c.requests.empty() && c.requests[0].starts_with("Bild ");
    // Also checks the drafts: they get a picture without CoordinateSystems being called. For
    // "STEP" with Halter.par the expected count is zero as well, since no picture is asked for.
    EXPECT_EQ(CallsTo("CoordinateSystems") > 0, picture && c.type != 2) << label;
  }
}

TEST_F(ChosenFilesTest, ADocumentTheListLeavesNothingIsLeftOutAndTheRecordSaysWhy) {
  // Having nothing to write is no error: the status stays 0 and no message appears. The record is
  // the one place where the designer can learn of it.
  const QuendalRun run = Run(Doc("K/Halter.par", 1), Settings("Dateien=PDF\r\nProtokoll=%{Dateipfad}\\P.csv\r\n"));
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "");
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(StatusTexts().empty());
  EXPECT_FALSE(std::filesystem::exists(Full("K/Bilder")));
  const std::string record = ReadFile(Full("K/P.csv"));
  // Four empty fields stand between the state and the reason; the first two are those that hold
  // the picture and the 3D copy when they are written. The last field, for the host's error, is
  // empty too. The comparison is made at the end of the text because the header and the time come
  // before.
  const std::string line = Full("K/Halter.par") + ";ausgelassen;;;;;keine Datei für diesen Dokumenttyp;\r\n";
  EXPECT_TRUE(record.ends_with(line)) << record;
}

// %{Basisname} turns Halter.par into "Halter", where the usual name is "Halter_par". The second
// run sets the extension alone and so goes back to Halter_par. In the first run the trace shows
// the same SaveAs call as for STEP; the extension in the path selects the format.
TEST_F(ChosenFilesTest, TheThreeDCopyTakesItsOwnNameAndFormat) {
  // "Halter.stp statt Halter_par.stp", and IGES for the supplier.
  QuendalRun run = Run(Doc("K/Halter.par", 1),
                       Settings("Dateien=STEP\r\n", "[STEP]\r\nName=%{Basisname}\r\nEndung=.igs\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  const std::string iges = Full("K/Bilder/Halter.igs");
  EXPECT_EQ(Requests(), std::vector<std::string>{"SaveAs " + iges});
  // An IGES file: records of 80 columns, with a start section.
  const std::string text = ReadFile(iges);
  ASSERT_GT(text.size(), 80u);
  // Index 72 is column 73, where IGES keeps the section letter; S marks the start section. The
  // size check before it must stop the test, as a shorter text has no such column.
  EXPECT_EQ(text[72], 'S') << text.substr(0, 81);
  ASSERT_EQ(StatusTexts().size(), 1u);
  EXPECT_TRUE(StatusTexts()[0].ends_with("\r\n" + iges)) << StatusTexts()[0];

  // STL: admesh reads it as a closed mesh.
  run = Run(Doc("K/Halter.par", 1), Settings("Dateien=STEP\r\n", "[STEP]\r\nEndung=.stl\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  const std::string stl = Full("K/Bilder/Halter_par.stl");
  const std::string report = CommandOutput("admesh '" + stl + "' 2>&1");
  // The first digit may not be 0, so an empty mesh, which has no disconnected facets either, does
  // not pass.
  EXPECT_TRUE(std::regex_search(report, std::regex("Number of facets +: +[1-9][0-9]* "))) << report;
  // admesh prints the count for the mesh as read and again after its repairs. Asking for 0 in both
  // columns means the file was closed as written, not closed by admesh.
  EXPECT_TRUE(std::regex_search(report, std::regex("Total disconnected facets +: +0 +0\n"))) << report;
}

// What ezdxf reads from the flat pattern's DXF.
json ReadDxf(const std::string& file) {
  // The script sorts the entities by type and prints one JSON object. It is handed to the shell
  // between single quotes, so it must not contain a single quote itself; its Python strings use
  // double quotes for that reason.
  static const char* script = R"PY(
import json, sys, ezdxf
from ezdxf import bbox
doc = ezdxf.readfile(sys.argv[1])
msp = doc.modelspace()
out = {"units": doc.header.get("$INSUNITS"), "outlines": [], "holes": [], "bends": []}
for e in msp:
    if e.dxftype() == "LWPOLYLINE":
        box = bbox.extents([e])
        out["outlines"].append({"layer": e.dxf.layer, "closed": bool(e.closed),
                                "extents": [box.extmin.x, box.extmin.y, box.extmax.x, box.extmax.y]})
    elif e.dxftype() == "CIRCLE":
        out["holes"].append(e.dxf.radius)
    elif e.dxftype() == "LINE":
        out["bends"].append(e.dxf.layer)
print(json.dumps(out))
)PY";
  std::string command = "/usr/bin/python3 -c '";
  command += script;
  command += "' '" + file + "' 2>&1";
  const std::string out = CommandOutput(command);
  // With exceptions turned off, text that is not JSON gives a discarded value instead of a throw.
  // The check below then fails and prints what Python said, including its error output, which 2>&1
  // puts into the same text.
  json read = json::parse(out, nullptr, false);
  EXPECT_TRUE(read.is_object()) << out;
  return read;
}

TEST_F(ChosenFilesTest, TheFlatPatternReadsBackAsTheBlank) {
  const QuendalRun run = Run(Doc("K/Deckel.psm", 4, kBlank), Settings("", "[DXF]\r\nName=%{Basisname}_Zuschnitt\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  const std::string dxf = Full("K/Bilder/Deckel_Zuschnitt.dxf");
  const json read = ReadDxf(dxf);
  // In a DXF header, $INSUNITS 4 means millimetres, the unit in which the blank is given.
  EXPECT_EQ(read["units"], 4);
  ASSERT_EQ(read["outlines"].size(), 1u) << read.dump();
  EXPECT_EQ(read["outlines"][0]["layer"], "Kontur");
  EXPECT_TRUE(read["outlines"][0]["closed"].get<bool>());
  const double expected[] = {0, 0, 120, 156.713273};
  // Compares least x, least y, greatest x and greatest y within a hundredth of a millimetre, so
  // rounding in the written file does no harm.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(read["outlines"][0]["extents"][i].get<double>(), expected[i], 0.01) << i;
  EXPECT_EQ(read["holes"], json({3.0, 2.5}));
  EXPECT_EQ(read["bends"], json({"Biegelinien", "Biegelinien"}));
  ASSERT_EQ(StatusTexts().size(), 1u);
  // The status text names the picture and directly after it the DXF; the 3D copy does not appear
  // between them.
  EXPECT_TRUE(StatusTexts()[0].ends_with("\r\n" + Full("K/Bilder/Deckel_psm.jpg") + "\r\n" + dxf)) << StatusTexts()[0];
}

TEST_F(ChosenFilesTest, WithoutAFlatPatternTheDesignerIsToldAndNoDxfIsLeft) {
  // The first document has no "flatPattern" entry, the second has one that is false. Both must end
  // in the same message.
  for (const json& flat : {json(), json(false)}) {
    std::filesystem::remove_all(Full("K"));
    const QuendalRun run = Run(Doc("K/Blech.psm", 4, flat), Settings("Dateien=DXF\r\n"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.messages, "exclamation: Quendal\n  Keine Abwicklung vorhanden: \n  " + Full("K/Blech.psm") + "\n");
    // The number of flat patterns is asked once and settles the matter: no export is requested
    // after it, so no file has to be cleared away.
    EXPECT_EQ(CallsTo("Count"), 1);
    EXPECT_TRUE(Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(Full("K/Bilder/Blech_psm.dxf")));
  }
}

TEST_F(ChosenFilesTest, AnAssemblyGivesEachSheetMetalPartOneDxf) {
  json assembly = Doc("K/Rahmen.asm", 3);
  assembly["occurrences"] = {Full("K/Deckel.psm"), Full("K/Halter.par"), Full("K/Blech.psm"), Full("K/Deckel.psm")};
  json deckel = Doc("K/Deckel.psm", 4, kBlank), blech = Doc("K/Blech.psm", 4, kBlank), halter = Doc("K/Halter.par", 1);
  // Marks the placed documents as not open, so that the run has to open them itself to reach their
  // flat patterns.
  for (json* d : {&deckel, &blech, &halter}) (*d)["open"] = false;
  const QuendalRun run = RunAll({{"documents", {assembly, deckel, halter, blech}}, {"active", 0}, {"faults", json::array()}},
                                Settings("Umfang=Baugruppe\r\nDateien=DXF\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  // The order is that of the occurrences, and the second placing of Deckel.psm adds no request.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"DXF " + Full("K/Bilder/Deckel_psm.dxf"),
                                                  "DXF " + Full("K/Bilder/Blech_psm.dxf")}));
  EXPECT_EQ(CallsTo("FlatPatternModels"), 2);
  for (const char* name : {"Deckel_psm.dxf", "Blech_psm.dxf"}) {
    const json read = ReadDxf(Full(std::string("K/Bilder/") + name));
    EXPECT_EQ(read["holes"].size(), 2u) << name;
  }
  // The assembly and the part are left out: the list leaves them nothing.
  const std::vector<std::string> texts = StatusTexts();
  ASSERT_FALSE(texts.empty());
  // The 4 are the assembly and three different files, as Deckel.psm counts once although it is
  // placed twice.
  EXPECT_TRUE(texts.back().ends_with("\r\n2 von 4 Dokumenten, 2 ausgelassen")) << texts.back();
}

TEST_F(ChosenFilesTest, AnExistingFlatPatternOrLoneCopyUnderEachPolicy) {
  const std::string dxf = Full("K/Bilder/Deckel_psm.dxf"), stp = Full("K/Bilder/Deckel_psm.stp");
  for (const char* policy : {"1", "2"}) {
    std::filesystem::remove_all(Full("K"));
    WriteFile(dxf, "old pattern");
    WriteFile(stp, "old copy");
    // The settings are spelled out because the shared ones fix Auto=1. Policy 1 replaces both
    // files, policy 2 finds both in place and asks the host for nothing.
    const QuendalRun run = Run(Doc("K/Deckel.psm", 4, kBlank),
                               "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=" + std::string(policy) +
                                   "\r\nDateien=STEP,DXF\r\n");
    EXPECT_EQ(run.status, 0) << run.messages;
    if (std::string(policy) == "2") {
      EXPECT_TRUE(Requests().empty());
      EXPECT_EQ(ReadFile(dxf), "old pattern");
      EXPECT_EQ(ReadFile(stp), "old copy");
    } else {
      EXPECT_EQ(Requests(), (std::vector<std::string>{"SaveAs " + stp, "DXF " + dxf}));
      EXPECT_NE(ReadFile(dxf), "old pattern");
      EXPECT_NE(ReadFile(stp), "old copy");
      // Neither the old files nor their hidden copies stay.
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Full("K/Bilder")), {}), 2);
    }
  }
}

// An old DXF under each policy, against each answer the host can give: it goes only when a new
// pattern takes its place, and no hidden copy of it stays.
TEST_F(ChosenFilesTest, AnOldFlatPatternGoesOnlyForANewOne) {
  const std::string dxf = Full("K/Bilder/Deckel_psm.dxf");
  // A readable DXF without entities: it can be recognised by its text when kept, and a real
  // pattern in its place is told apart by its one outline.
  const std::string empty = "0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
  const std::string noPattern =
      "exclamation: Quendal\n  Keine Abwicklung vorhanden: \n  " + Full("K/Deckel.psm") + "\n";
  const std::string notWritten = "critical: Quendal\n  Fehler bei Speichern Datei: \n  " + dxf + "\n";
  const std::string refused = "exclamation: Quendal\n  Fehler bei Überschreiben Datei\n  \n  " + dxf +
                              "\n  \n  Datei ev. gerade geöffnet oder scheibgeschützt!\n";
  // How the answers are staged: a blank without a fault, a document without a flat pattern, and a
  // fault on the export call.
  enum class Host { kWrites, kNeverFlattened, kRefuses };
  struct Case {
    const char* label;
    const char* policy;
    Host host;
    bool readOnly;
    // Whether the export call reaches the host. A call that the host refuses still stands in the
    // trace, so the refused rows have true here.
    bool requested;
    const std::string* messages;  // null: none
    bool oldKept;
  };
  // Policy 2 decides from the file alone: a part never flattened brings no message there. Under 0
  // and 1 the count comes first, so without a pattern the old file is not touched. The two differ
  // in the read-only rows: 1 fails before any request, 0 leaves the decision to the host.
  const Case cases[] = {
      {"written over", "0", Host::kWrites, false, true, nullptr, false},
      {"replaced", "1", Host::kWrites, false, true, nullptr, false},
      {"left out", "2", Host::kWrites, false, false, nullptr, true},
      {"never flattened, written over", "0", Host::kNeverFlattened, false, false, &noPattern, true},
      {"never flattened, replaced", "1", Host::kNeverFlattened, false, false, &noPattern, true},
      {"never flattened, left out", "2", Host::kNeverFlattened, false, false, nullptr, true},
      {"refused, written over", "0", Host::kRefuses, false, true, &notWritten, true},
      {"refused, replaced", "1", Host::kRefuses, false, true, &notWritten, true},
      // A read-only old file cannot be moved aside: replaced, it is refused after the count as
      // ever; written over, the host is asked, and this one writes over it as a POSIX program may.
      {"read-only, written over", "0", Host::kWrites, true, true, nullptr, false},
      {"read-only, replaced", "1", Host::kWrites, true, false, &refused, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // This also clears a read-only DXF from an earlier row, since on POSIX deleting needs write
    // permission on the folder and not on the file.
    std::filesystem::remove_all(Full("K"));
    WriteFile(dxf, empty);
    if (c.readOnly)
      std::filesystem::permissions(dxf, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::remove);
    json document = Doc("K/Deckel.psm", 4, c.host == Host::kNeverFlattened ? json() : kBlank);
    json faults = json::array();
    if (c.host == Host::kRefuses) faults.push_back({{"object", "models"}, {"member", "SaveAsFlatDXFEx"}});
    const QuendalRun run =
        RunAll({{"documents", {document}}, {"active", 0}, {"faults", faults}},
               "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=" + std::string(c.policy) +
                   "\r\nDateien=DXF\r\n");
    EXPECT_EQ(run.messages, c.messages ? *c.messages : "");
    // One count under policies 0 and 1, even where the old file then cannot be moved; none under
    // 2, because the existing file has already settled it.
    EXPECT_EQ(CallsTo("Count"), std::string(c.policy) == "2" ? 0 : 1);
    EXPECT_EQ(Requests(), c.requested ? std::vector<std::string>{"DXF " + dxf} : std::vector<std::string>{});
    ASSERT_TRUE(std::filesystem::exists(dxf));
    if (c.oldKept) {
      EXPECT_EQ(ReadFile(dxf), empty);
    } else {
      EXPECT_EQ(ReadDxf(dxf)["outlines"].size(), 1u);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Full("K/Bilder")), {}), 1);
  }
}

// The preview lists the plan the run then carries out: the same files, nothing written.
TEST_F(ChosenFilesTest, ThePreviewListsTheFilesTheRunThenWrites) {
  const std::string bilder = Full("K/Bilder/");
  // One of the three planned files exists beforehand, so that the preview has to show its note
  // about overwriting.
  WriteFile(bilder + "Deckel.stp", "old copy");
  const std::string settings = Settings("Dateien=Bild,STEP,DXF\r\n", "[STEP]\r\nName=%{Basisname}\r\n");
  std::string previewSettings = settings;
  // Puts Probelauf into [Allgemein] directly after Auto, leaving the rest of the text the same for
  // both runs. Should "Auto=1" vanish from Settings, find gives npos and replace throws.
  previewSettings.replace(previewSettings.find("Auto=1"), 6, "Auto=1\r\nProbelauf=1");
  QuendalRun run = Run(Doc("K/Deckel.psm", 4, kBlank), previewSettings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "information: Quendal – Probelauf\n  " + Full("K/Deckel.psm") + "\n  Ordner: " + bilder +
                              "\n  " + bilder + "Deckel_psm.jpg\n  " + bilder +
                              "Deckel.stp (vorhanden – wird überschrieben)\n  " + bilder + "Deckel_psm.dxf\n");
  EXPECT_TRUE(Requests().empty());
  // The preview does not ask for flat patterns, so it lists the DXF from the plan without knowing
  // whether the part has one.
  EXPECT_EQ(CallsTo("FlatPatternModels"), 0);
  EXPECT_EQ(ReadFile(bilder + "Deckel.stp"), "old copy");

  run = Run(Doc("K/Deckel.psm", 4, kBlank), settings);
  EXPECT_EQ(run.status, 0) << run.messages;
  // The same three files in the order the preview gave them, the existing Deckel.stp included.
  EXPECT_EQ(Requests(), (std::vector<std::string>{"Bild " + bilder + "Deckel_psm.jpg", "SaveAs " + bilder + "Deckel.stp",
                                                  "DXF " + bilder + "Deckel_psm.dxf"}));
}

}  // namespace
}  // namespace quendal::testing
