// Every host call of the typical run made to fail in turn, then the host made to die at each call:
// the run must end in time with the outcome that step's failure gives, delete nothing but the old
// picture, write nothing outside the output folder, and never post a success without both files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "support/quendal_process.h"
#include "support/sweep_invariants.h"
#include "support/typical_run.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

constexpr char kSettings[] =
    "[Allgemein]\nAusgabe=%{Dateipfad}\\Bilder\nAuto=1\n[JPG]\nName=%{Dateiname}_%{Projekt}\nEndung=.jpg\n";

struct Outcome {
  int status;
  std::string message;  // first line of the one message box ("" for none)
};

struct SweepRun {
  QuendalRun run;
  std::vector<json> trace;
  std::map<std::string, std::string> files;  // relative path -> content, below the temp folder
  fs::path root;
};

class FaultSweep : public ::testing::Test {
 protected:
  SweepRun RunWith(const json& faults) {
    TempFolder temp;
    const std::string document = temp / "Konstruktion/Halter.par";
    WriteFile(document, "model");
    WriteFile(temp / "Konstruktion/Bilder/Halter_par_P-17.jpg", "old picture");
    WriteFile(temp / "Konstruktion/Bilder/Anderes.jpg", "keep");
    WriteFile(temp / "Konstruktion/Notizen.txt", "keep");
    json scenario = OneDocumentScenario(
        document, {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}});
    scenario["faults"] = faults;
    SweepRun result;
    result.root = temp.path();
    {
      StandinProcess host(temp.path(), scenario);
      EXPECT_TRUE(host.ready());
      const std::string settings = kSettings;
      result.run = RunQuendal(temp.path() / "Programm", &settings, host.runtimeFolder(), "de_DE.UTF-8",
                              std::chrono::seconds(30));
      host.Stop();
      result.trace = host.Trace();
    }
    for (const auto& e : fs::recursive_directory_iterator(temp.path())) {
      const std::string rel = fs::relative(e.path(), temp.path()).string();
      if (e.is_regular_file() && rel.rfind("Programm/", 0) != 0 && rel.rfind("runtime", 0) != 0 &&
          rel != "scenario.json" && rel != "trace.jsonl")
        result.files[rel] = ReadFile(e.path());
    }
    return result;
  }

  // The invariants that hold whatever failed; returns a description of each violation.
  static std::vector<std::string> Violations(const SweepRun& r) {
    SweepEnd end{!r.run.timedOut, r.run.status, 0, r.run.messages};
    for (std::size_t p = 0; p < r.run.messages.size(); p = r.run.messages.find('\n', p) + 1) {
      if (r.run.messages.compare(p, 2, "  ") != 0) ++end.boxes;
      if (r.run.messages.find('\n', p) == std::string::npos) break;
    }
    std::vector<std::string> v = SweepViolations(end, r.files, r.trace, [&](const std::string& picture) {
      return fs::relative(picture, r.root).string();
    });
    if (r.run.status < 0 || r.run.status > 2) v.push_back("exit status " + std::to_string(r.run.status));
    return v;
  }

  static Outcome OutcomeOf(const SweepRun& r) {
    const std::string& m = r.run.messages;
    std::string first;
    const auto start = m.find("\n  ");
    if (start != std::string::npos) first = m.substr(start + 3, m.find('\n', start + 3) - start - 3);
    return {r.run.status, first};
  }
};

TEST_F(FaultSweep, EveryCallFailingInTurn) {
  const SweepRun baseline = RunWith(json::array());
  ASSERT_EQ(baseline.run.status, 0) << baseline.run.messages;
  std::vector<json> calls;
  for (const json& e : baseline.trace)
    if (e.contains("n")) calls.push_back(e);

  // What a failure of each call of the typical run gives.
  const Outcome normal{0, ""};
  const Outcome notSaved{1, "Fehler - Datei noch NICHT gespeichert!"};
  const Outcome missingProperty{1, "Eigenschaft"};
  const Outcome notWritten{2, "Fehler bei Speichern Datei: "};
  const Outcome notOpened{2, "Fehler bei Öffnen Datei: "};
  const std::vector<Outcome> expected = {
      {1,
       "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
       "Makro nochmals!"},
      normal,                          // flag
      {1, "Kein SE Document aktiv!"},  // active document
      normal,                          // the active document's property sets
      {2, "Datei nicht vorhanden: "},  // its full name: the empty text goes on
      notOpened,
      notOpened,        // documents, open
      normal,           // the processed document's property sets: the active one's serve
      notSaved,         // folder
      normal,           // type: no extension mangling, and the view is prepared
      missingProperty,  // file name: "%{Dateiname}" is left to the properties, which lack it
      missingProperty,
      missingProperty,
      missingProperty,  // set count, set, its count
      // Asking the set by name, reading the property's name or its value: the set is walked
      // by index instead, and the walk's own calls find it.
      normal,
      normal,
      normal,
      normal,
      normal,
      normal,
      normal,  // view commands, coordinate systems
      notWritten,
      notWritten,
      notWritten,
      notWritten,  // windows, window, view, picture
      notWritten,  // STEP copy
      normal,      // status text
      normal,
      normal,  // full names before closing: not closed
  };
  ASSERT_EQ(calls.size(), expected.size());

  std::size_t violations = 0;
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("call " + std::to_string(k) + ": " + CallSignature(calls[k - 1]));
    const SweepRun r = RunWith({{{"call", k}}});
    const std::vector<std::string> v = Violations(r);
    for (const auto& text : v) ADD_FAILURE() << text;
    const Outcome got = OutcomeOf(r);
    EXPECT_EQ(got.status, expected[k - 1].status) << r.run.messages;
    EXPECT_EQ(got.message, expected[k - 1].message);
    violations += v.size() + (got.status != expected[k - 1].status || got.message != expected[k - 1].message);
  }
  std::printf("fault sweep (failing call): %zu runs, %zu violations\n", calls.size(), violations);
}

TEST_F(FaultSweep, HostDyingAtEachCall) {
  const SweepRun baseline = RunWith(json::array());
  ASSERT_EQ(baseline.run.status, 0) << baseline.run.messages;
  std::vector<std::string> calls;
  for (const json& e : baseline.trace)
    if (e.contains("n")) calls.push_back(CallSignature(e));
  ASSERT_EQ(calls.size(), 29u) << "the typical run's calls have changed";
  const std::size_t picture = TypicalRunCallNumber("view 37"), step = TypicalRunCallNumber("document 35");
  ASSERT_GT(picture, 0u);
  ASSERT_LT(picture, step);

  // Dying at the probe is a host not running; at any later call, a lost host, and nothing after it.
  const Outcome noHost{
      1,
      "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
      "Makro nochmals!"};
  const Outcome lost{1, "Die Verbindung zu SOLID EDGE ist abgebrochen."};
  std::size_t violations = 0;
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    SCOPED_TRACE("host dies at call " + std::to_string(k) + ": " + calls[k - 1]);
    const SweepRun r = RunWith({{{"exitAtCall", k}}});
    std::vector<std::string> v = Violations(r);
    const Outcome& expected = k == 1 ? noHost : lost;
    const Outcome got = OutcomeOf(r);
    if (got.status != expected.status || got.message != expected.message)
      v.push_back("outcome " + std::to_string(got.status) + " \"" + got.message + "\"");
    if (k > 1 && r.run.messages.rfind("critical: FEHLER in Quendal\n", 0) != 0)
      v.push_back("not a critical error box: " + r.run.messages);
    for (std::string& text : FilesAfterTheHostDied(r.files, k, picture, step))
      v.push_back(std::move(text));
    for (const auto& text : v) ADD_FAILURE() << text;
    violations += v.size();
  }
  std::printf("fault sweep (dying host): %zu runs, %zu violations\n", calls.size(), violations);
}

}  // namespace
}  // namespace quendal::testing
