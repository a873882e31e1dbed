// Every host call of the typical run made to fail in turn, then the host made to die at each
// call, with the real Quendal.exe and the real cad-standin.exe talking COM under Wine. Each run
// must end in time with the outcome that step's failure gives, delete nothing but the old picture,
// write nothing outside the output folder, and never post a success without both files.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/sweep_invariants.h"
#include "tests/support/typical_run.h"
#include "tests/win/e2e/wine_e2e_support.h"

namespace quendal::testing {
namespace {

using nlohmann::json;

constexpr DWORD kRunLimitMs = 60000;

struct Outcome {
  DWORD status;
  std::string message;  // first line of the one message box ("" for none)
};

struct SweepRun {
  bool hostReady = false;
  QuendalRun run;
  std::vector<json> trace;
  std::map<std::string, std::string> files;  // relative path (with '/') -> content, below the temp folder
  fs::path root;
};

SweepRun RunWith(const json& faults) {
  TempFolder temp;
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  temp.Write("Konstruktion\\Halter.par", "model");
  temp.Write("Konstruktion\\Bilder\\Halter_par_P-17.jpg", "old picture");
  temp.Write("Konstruktion\\Bilder\\Anderes.jpg", "keep");
  temp.Write("Konstruktion\\Notizen.txt", "keep");
  const std::wstring exe = InstallQuendal(temp, kTypicalSettings);
  json scenario = TypicalScenario(document);
  scenario["faults"] = faults;
  SweepRun result;
  result.root = temp.path();
  {
    Standin host(temp, scenario);
    result.hostReady = host.ready();
    if (result.hostReady) result.run = RunQuendal(exe, kRunLimitMs);
    result.trace = host.Stop();
  }
  for (const auto& e : fs::recursive_directory_iterator(temp.path())) {
    std::string rel = Narrow(fs::relative(e.path(), temp.path()).wstring());
    for (char& c : rel) c = c == '\\' ? '/' : c;
    if (e.is_regular_file() && rel != "Programm/Quendal.exe" && rel != "Programm/Torvane.ini" &&
        rel != "scenario.json" && rel != "trace.jsonl")
      result.files[rel] = ReadAll(e.path());
  }
  return result;
}

// The invariants that hold whatever failed; a description of each violation.
std::vector<std::string> Violations(const SweepRun& r) {
  if (!r.hostReady) return {"cad-standin.exe did not start"};
  if (r.run.startError != 0) return {"Quendal.exe did not start (error " + std::to_string(r.run.startError) + ")"};
  SweepEnd end{r.run.status.has_value(), r.run.status.value_or(0), r.run.boxes.size(), ""};
  for (const ShownBox& box : r.run.boxes) end.boxTexts += box.text + "\n";
  return SweepViolations(end, r.files, r.trace, [&](const std::string& picture) {
    std::string rel = Narrow(fs::path(Widen(picture)).lexically_relative(r.root).wstring());
    for (char& c : rel) c = c == '\\' ? '/' : c;
    return rel;
  });
}

Outcome OutcomeOf(const SweepRun& r) {
  Outcome o{r.run.status.value_or(~DWORD{0}), ""};
  if (!r.run.boxes.empty()) {
    const std::string& text = r.run.boxes.front().text;
    o.message = text.substr(0, text.find_first_of("\r\n"));
  }
  return o;
}

// The short form of a dispatch call of the trace: "object member kind".
std::string Signature(const json& call) {
  return call["object"].get<std::string>() + " " + call["member"].dump() + " " +
         call["kind"].get<std::string>();
}

// What call k of the typical run is, and what its failure alone gives.
struct Step {
  const char* call;  // as Signature gives it
  Outcome failing;
};

TEST(WineFaultSweep, EveryCallFailingInTurnAndTheHostDyingAtIt) {
  const SweepRun baseline = RunWith(json::array());
  ASSERT_TRUE(baseline.hostReady);
  ASSERT_EQ(baseline.run.status, std::optional<DWORD>(0));
  std::vector<json> calls;
  for (const json& e : baseline.trace)
    if (e.contains("n")) calls.push_back(e);

  const Outcome normal{0, ""};
  const Outcome noHost{
      1,
      "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
      "Makro nochmals!"};
  const Outcome noDocument{1, "Kein SE Document aktiv!"};
  const Outcome noFile{2, "Datei nicht vorhanden: "};
  const Outcome notSaved{1, "Fehler - Datei noch NICHT gespeichert!"};
  const Outcome missingProperty{1, "Eigenschaft"};
  const Outcome notWritten{2, "Fehler bei Speichern Datei: "};
  const Outcome notOpened{2, "Fehler bei Öffnen Datei: "};
  const Step steps[] = {
      {"application 63 get", noHost},           // the probe
      {"application 59 put", normal},           // flag
      {"application 2 get", noDocument},        // active document
      {"document 52 get", normal},              // its property sets
      {"document 9 get", noFile},               // its full name
      {"application 21 get", notOpened},        // documents
      {"documents 6 call", notOpened},          // open
      {"document 52 get", normal},              // the active one's sets serve
      {"document 23 get", notSaved},            // folder
      {"document 70 get", normal},              // type, also for the view
      {"document 18 get", missingProperty},     // file name: "%{Dateiname}" left
      {"propertySets 1 get", missingProperty},  // property reads
      {"propertySets 0 call", missingProperty},
      {"propertySet 1 get", missingProperty},
      // Asking the set by name, reading the property's name or its value: the set is walked by
      // index instead, and the walk's own calls find it.
      {"propertySet 0 call", normal},
      {"property 1 get", normal},
      {"property 2 get", normal},
      {"application 79 call", normal},  // view commands
      {"application 79 call", normal},
      {"document \"CoordinateSystems\" get", normal},  // coordinate systems
      {"coordinateSystems 7 put", normal},
      {"document 48 get", notWritten},   // windows; the old picture goes just before
      {"windows 0 call", notWritten},    // window
      {"window 4 get", notWritten},      // view
      {"view 37 call", notWritten},      // picture
      {"document 35 call", notWritten},  // STEP copy
      {"application 46 put", normal},    // status text
      {"document 9 get", normal},        // full names before closing:
      {"document 9 get", normal},        // not closed
  };
  // The host dying at the probe is a host not running; at any later call, a lost host: the run
  // ends there, with nothing deleted or made after it.
  const Outcome lost{1, "Die Verbindung zu SOLID EDGE ist abgebrochen."};
  const std::size_t picture = TypicalRunCallNumber("view 37"), step = TypicalRunCallNumber("document 35");

  ASSERT_EQ(calls.size(), std::size(steps)) << "the typical run's calls have changed";

  std::size_t runs = 0, violations = 0;
  const auto sweep = [&](const char* fault, std::size_t k, const Outcome& expected) {
    const std::string label = std::string(fault) + " " + std::to_string(k) + ": " + steps[k - 1].call;
    SCOPED_TRACE(label);
    const SweepRun r = RunWith({{{fault, k}}});
    ++runs;
    std::vector<std::string> v = Violations(r);
    const Outcome got = OutcomeOf(r);
    if (got.status != expected.status || got.message != expected.message)
      v.push_back("outcome " + std::to_string(got.status) + " \"" + got.message + "\", expected " +
                  std::to_string(expected.status) + " \"" + expected.message + "\"");
    if (std::string(fault) == "exitAtCall" && k > 1) {
      if (!r.run.boxes.empty() && r.run.boxes.front().caption != "FEHLER in Quendal")
        v.push_back("caption " + r.run.boxes.front().caption);
      for (std::string& text : FilesAfterTheHostDied(r.files, k, picture, step))
        v.push_back(std::move(text));
    }
    for (const std::string& text : v) ADD_FAILURE() << text;
    violations += v.size();
  };
  for (std::size_t k = 1; k <= calls.size(); ++k) {
    ASSERT_EQ(Signature(calls[k - 1]), steps[k - 1].call) << "the typical run's calls have changed";
  }
  for (std::size_t k = 1; k <= calls.size(); ++k) sweep("call", k, steps[k - 1].failing);
  for (std::size_t k = 1; k <= calls.size(); ++k) sweep("exitAtCall", k, k == 1 ? noHost : lost);
  std::printf("fault sweep (wine): %zu runs, %zu violations\n", runs, violations);
}

}  // namespace
}  // namespace quendal::testing
