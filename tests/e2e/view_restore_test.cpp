// The designer's view across an export with Ansicht=wiederherstellen, end to end: the real quendal
// against the real cad-standin, read back from the host's trace and the record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gcc12_restrict.h"
#include "support/quendal_process.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

QUENDAL_GCC12_RESTRICT_OFF

using nlohmann::json;

// The designer's camera: eye, target, up, perspective, angle; no value the view commands make.
const json kCamera = {12.5, -3.0, 40.0, 1.0, 2.0, 3.0, 0.0, 0.0, 1.0, true, 0.75};

// The eleven arguments of a camera as the trace shows them, by value.
json CameraArgs(const json& camera) {
  json args = json::array();
  for (std::size_t i = 0; i < 11; ++i) {
    args.push_back({{"type", i == 9 ? "bool" : "r8"}, {"value", camera[i]}});
  }
  return args;
}

class ViewRestoreTest : public ::testing::Test {
 protected:
  std::string Full(const std::string& relative) const { return temp_ / relative; }

  json Document(const std::string& relative, bool open = true) {
    WriteFile(Full(relative), "model");
    return {{"fullName", Full(relative)}, {"type", 1}, {"open", open}, {"camera", kCamera}};
  }

  static std::string Settings(const std::string& general) {
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\nProtokoll=Protokoll.csv\r\n" + general +
           "[JPG]\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n";
  }

  // Runs quendal against scenario; the host's trace lands in trace_.
  QuendalRun Run(const json& scenario, const std::string& settings) {
    StandinProcess host(temp_.path(), scenario);
    if (!host.ready()) return {};
    QuendalRun run = RunQuendal(temp_.path() / "Programm", &settings, host.runtimeFolder());
    host.Stop();
    trace_ = host.Calls();
    return run;
  }

  json OneDocument(bool coordinateSystemsShown, json faults = json::array()) {
    json document = Document("K/Halter.par");
    document["coordinateSystemsVisible"] = coordinateSystemsShown;
    return {{"documents", {document}}, {"active", 0}, {"faults", std::move(faults)}};
  }

  // The calls' signatures from the view preparation's type read (the last "document 70") on.
  std::vector<std::string> FromViewPreparation() const {
    std::size_t from = 0;
    for (std::size_t i = 0; i < trace_.size(); ++i) {
      if (CallSignature(trace_[i]) == "document 70 get()") from = i;
    }
    std::vector<std::string> calls;
    for (std::size_t i = from + 1; i < trace_.size(); ++i) calls.push_back(CallSignature(trace_[i]));
    return calls;
  }

  std::vector<json> CallsNamed(const std::string& member) const {
    std::vector<json> calls;
    for (const json& c : trace_) {
      if (c["member"] == member) calls.push_back(c);
    }
    return calls;
  }

  // The record's line of the document, without date and time.
  std::string RecordLine() const {
    const std::string record = ReadFile(temp_.path() / "Programm/Protokoll.csv");
    const std::string::size_type at = record.find(";" + Full("K/Halter.par") + ";");
    return at == std::string::npos ? record : record.substr(at + 1);
  }

  // Bild, STEP, PDF and DXF, up to the message.
  std::string Written() const {
    return ";" + Full("K/Bilder/Halter_par.jpg") + ";" + Full("K/Bilder/Halter_par.stp") + ";;;";
  }

  TempFolder temp_;
  std::vector<json> trace_;
};

// Read before the first view command, put back after the last request with the values read; the
// coordinate systems are shown again only when they were shown. The close is decided before the
// view is read and not asked again.
TEST_F(ViewRestoreTest, TheCameraAndTheCoordinateSystemsComeBackAfterTheLastRequest) {
  const std::vector<std::string> read = {
      "document 18 get()",  // the file name, for the names, after the pass's one type read
      "document 9 get()",   // processed and active full names: the same, no close
      "document 9 get()",
      "document 48 get()",
      "windows 0 call(i2)",
      "window 4 get()",
      "view GetCamera call(r8&,r8&,r8&,r8&,r8&,r8&,r8&,r8&,r8&,bool&,r8&)",
      "document CoordinateSystems get()",
      "coordinateSystems 7 get()",
      "application 79 call(i4)",
      "application 79 call(i4)",
      "document CoordinateSystems get()",
      "coordinateSystems 7 put(bool)",
      "document 48 get()",
      "windows 0 call(i2)",
      "window 4 get()",
      "view 37 call(bstr,r8,r8,missing,r8)",
      "document 35 call(bstr)",
      "window 4 get()",
      "view SetCamera call(r8,r8,r8,r8,r8,r8,r8,r8,r8,bool,r8)",
  };
  for (const bool shown : {true, false}) {
    SCOPED_TRACE(shown ? "shown" : "hidden");
    const QuendalRun run = Run(OneDocument(shown), Settings("Ansicht=wiederherstellen\r\n"));
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages, "");
    std::vector<std::string> expected = read;
    if (shown) {
      expected.push_back("document CoordinateSystems get()");
      expected.push_back("coordinateSystems 7 put(bool)");
    }
    expected.push_back("application 46 put(bstr)");
    EXPECT_EQ(FromViewPreparation(), expected);

    const std::vector<json> got = CallsNamed("GetCamera");
    ASSERT_EQ(got.size(), 1u);
    const json filled = got[0]["byrefOut"];
    ASSERT_EQ(filled.size(), 11u);
    for (std::size_t i = 0; i < 11; ++i) EXPECT_EQ(filled[i]["value"], kCamera[i]) << i;
    const std::vector<json> set = CallsNamed("SetCamera");
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0]["args"], CameraArgs(kCamera));
    EXPECT_EQ(set[0]["error"], 0);
    std::vector<json> visibility;
    for (const json& c : trace_) {
      if (c["object"] == "coordinateSystems" && c["kind"] == "put") visibility.push_back(c["args"][0]["value"]);
    }
    const std::vector<json> puts = shown ? std::vector<json>{false, true} : std::vector<json>{false};
    EXPECT_EQ(visibility, puts);
    EXPECT_EQ(RecordLine(), Full("K/Halter.par") + ";ausgegeben" + Written() + ";\r\n");
    fs::remove(temp_.path() / "Programm/Protokoll.csv");
  }
}

// Without the key, and with "lassen", the run reads nothing of the view and puts nothing back:
// the same calls either way.
TEST_F(ViewRestoreTest, LeftAsItIsTheRunIsTodaysCallForCall) {
  std::vector<std::vector<std::string>> runs;
  for (const char* general : {"", "Ansicht=lassen\r\n", "Ansicht=\r\n"}) {
    const QuendalRun run = Run(OneDocument(true), Settings(general));
    EXPECT_EQ(run.status, 0) << general << run.messages;
    std::vector<std::string> calls;
    for (const json& c : trace_) calls.push_back(CallSignature(c));
    runs.push_back(calls);
    EXPECT_TRUE(CallsNamed("GetCamera").empty()) << general;
    EXPECT_TRUE(CallsNamed("SetCamera").empty()) << general;
  }
  EXPECT_EQ(runs[1], runs[0]);
  EXPECT_EQ(runs[2], runs[0]);
  EXPECT_EQ(runs[0].back(), "document 9 get()");  // the close is decided at the end, as always
}

// A preview reads nothing of the view and changes nothing of it, whatever Ansicht says.
TEST_F(ViewRestoreTest, APreviewLeavesTheViewAlone) {
  const QuendalRun run = Run(OneDocument(true), Settings("Ansicht=wiederherstellen\r\nProbelauf=1\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.messages.rfind("information: Quendal – Probelauf\n", 0), 0u) << run.messages;
  EXPECT_FALSE(trace_.empty());
  for (const json& c : trace_) {
    EXPECT_NE(c["object"], "view") << c.dump();
    EXPECT_NE(c["object"], "coordinateSystems") << c.dump();
    EXPECT_NE(c["member"], 79) << c.dump();
  }
}

// A view that cannot be read is not put back, one that cannot be put back stays as the export
// left it: the files are written all the same, the run ends as usual, and the record notes it.
TEST_F(ViewRestoreTest, AViewNotReadOrNotPutBackLeavesTheFilesAndIsNoted) {
  // The call that shows the coordinate systems again: the last put of their visibility in a run
  // without faults (the export's own put, which hides them, comes before it).
  int showAgain = 0;
  ASSERT_EQ(Run(OneDocument(true), Settings("Ansicht=wiederherstellen\r\n")).status, 0);
  for (const json& c : trace_) {
    if (c["object"] == "coordinateSystems" && c["kind"] == "put") showAgain = c["n"].get<int>();
  }
  ASSERT_GT(showAgain, 0);
  fs::remove(temp_.path() / "Programm/Protokoll.csv");

  struct Case {
    const char* what;
    json fault;
    int setCameraCalls;  // how many times the camera is put back
  };
  const Case cases[] = {
      {"camera unreadable", {{"object", "view"}, {"member", "GetCamera"}, {"error", -2147467259}}, 0},
      {"visibility unreadable", {{"object", "coordinateSystems"}, {"member", 7}, {"kind", "get"}}, 0},
      {"camera refused", {{"object", "view"}, {"member", "SetCamera"}, {"error", -2147024809}}, 1},
      {"visibility refused when shown again", {{"call", showAgain}, {"error", -2147024809}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QuendalRun run = Run(OneDocument(true, json::array({c.fault})), Settings("Ansicht=wiederherstellen\r\n"));
    EXPECT_EQ(run.status, 0) << run.messages;
    EXPECT_EQ(run.messages, "");
    EXPECT_EQ(ReadFile(Full("K/Bilder/Halter_par.jpg")).substr(0, 2), "\xFF\xD8");
    EXPECT_TRUE(fs::exists(Full("K/Bilder/Halter_par.stp")));
    EXPECT_EQ(static_cast<int>(CallsNamed("SetCamera").size()), c.setCameraCalls);
    EXPECT_EQ(CallSignature(trace_.back()), "application 46 put(bstr)");  // the status text still posted
    const std::string record = ReadFile(temp_.path() / "Programm/Protokoll.csv");
    const std::string line = Full("K/Halter.par") + ";ausgegeben" + Written() + "Ansicht nicht wiederhergestellt;\r\n";
    EXPECT_TRUE(record.ends_with(line)) << record;
    fs::remove(temp_.path() / "Programm/Protokoll.csv");
  }
}

// A failure that ends the run after the view commands (an old picture that cannot be replaced)
// puts the view back before the message.
TEST_F(ViewRestoreTest, AFailureThatEndsTheRunPutsTheViewBackFirst) {
  const std::string picture = Full("K/Bilder/Halter_par.jpg");
  WriteFile(picture, "old");
  fs::permissions(picture, fs::perms::owner_write, fs::perm_options::remove);
  const QuendalRun run = Run(OneDocument(true), Settings("Ansicht=wiederherstellen\r\n"));
  fs::permissions(picture, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages, "exclamation: Quendal\n  Fehler bei Überschreiben Datei\n  \n  " + picture +
                              "\n  \n  Datei ev. gerade geöffnet oder scheibgeschützt!\n");
  EXPECT_EQ(ReadFile(picture), "old");
  const std::vector<std::string> end = {
      "application 79 call(i4)", "application 79 call(i4)", "document CoordinateSystems get()",
      "coordinateSystems 7 put(bool)", "window 4 get()", "view SetCamera call(r8,r8,r8,r8,r8,r8,r8,r8,r8,bool,r8)",
      "document CoordinateSystems get()", "coordinateSystems 7 put(bool)"};
  const std::vector<std::string> calls = FromViewPreparation();
  ASSERT_GE(calls.size(), end.size());
  EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<std::ptrdiff_t>(end.size()), calls.end()), end);
  EXPECT_EQ(CallsNamed("SetCamera").at(0)["args"], CameraArgs(kCamera));
  EXPECT_EQ(RecordLine().find("Ansicht nicht wiederhergestellt"), std::string::npos) << RecordLine();
}

// In a batch, a document the run opens and closes is not put back; the designer's own are, the
// active one and one that was open before. The view commands of the later passes turn the active
// document's view: it is kept across the batch and put back at its end.
TEST_F(ViewRestoreTest, ABatchPutsBackOnlyTheDocumentsItLeavesOpen) {
  json assembly = Document("K/Gruppe.asm");
  assembly["type"] = 3;
  assembly["occurrences"] = {Full("K/Offen.par"), Full("K/Zu.par")};
  const json scenario = {
      {"documents", {assembly, Document("K/Offen.par"), Document("K/Zu.par", false)}},
      {"active", 0},
      {"faults", json::array()}};
  const QuendalRun run = Run(scenario, Settings("Umfang=Baugruppe\r\nAnsicht=wiederherstellen\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  const auto documents = [&](const std::string& member) {
    std::vector<std::string> names;
    for (const json& c : CallsNamed(member)) names.push_back(c.value("document", "?"));
    return names;
  };
  const std::string active = Full("K/Gruppe.asm");
  EXPECT_EQ(documents("GetCamera"), (std::vector<std::string>{active, active, Full("K/Offen.par")}));
  EXPECT_EQ(documents("SetCamera"), (std::vector<std::string>{active, Full("K/Offen.par"), active}));
  for (const json& c : CallsNamed("SetCamera")) EXPECT_EQ(c["args"], CameraArgs(kCamera));
  // The last call that changes the active document's camera puts the designer's back.
  std::string lastChange;
  for (const json& c : trace_) {
    if (c["member"] == 79 || (c["member"] == "SetCamera" && c["document"] == active)) lastChange = CallSignature(c);
  }
  EXPECT_EQ(lastChange, "view SetCamera call(r8,r8,r8,r8,r8,r8,r8,r8,r8,bool,r8)");
  // The opened one was exported and closed all the same.
  EXPECT_TRUE(fs::exists(Full("K/Bilder/Zu_par.jpg")));
  std::vector<std::string> closed;
  for (const json& c : trace_) {
    if (c["object"] == "document" && c["member"] == 6) closed.push_back(c.value("document", "?"));
  }
  EXPECT_EQ(closed, std::vector<std::string>{Full("K/Zu.par")});
  const std::string record = ReadFile(temp_.path() / "Programm/Protokoll.csv");
  EXPECT_EQ(record.find("Ansicht nicht wiederhergestellt"), std::string::npos) << record;
}

QUENDAL_GCC12_RESTRICT_ON

}  // namespace
}  // namespace quendal::testing
