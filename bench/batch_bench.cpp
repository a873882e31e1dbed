// A batch over a generated assembly of many distinct parts against the real cad-standin: host
// calls per document, quendal's own processor time per document, and its peak memory, beside the
// run of one document alone. Pictures are 64 x 64 so the host's drawing does not dominate.
//   Run: build/bin/quendal_batch_bench [PARTS]   (default 500; use a Release build)
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/standin_process.h"

namespace quendal::testing {
namespace {

struct Measured {
  int status = -1;
  double cpuMs = 0;     // quendal's user and system time
  long peakKib = 0;     // quendal's peak resident memory
  int calls = 0;        // numbered dispatch calls
  int lookUps = 0;      // look-ups by name
  int roundTrips = 0;   // dispatch calls, look-ups, interface queries and releases
  int opens = 0;        // calls of the documents collection's Open
  int documents = 0;    // documents the run exported or tried
};

// A sheet-metal part's blank: an outline, two holes, one bend line.
const nlohmann::json kBlank = {{"outline", {{0, 0}, {120, 0}, {120, 80}, {0, 80}}},
                               {"holes", {{{"center", {10, 10}}, {"radius", 3}}, {{"center", {110, 10}}, {"radius", 3}}}},
                               {"bends", {{{0, 40}, {120, 40}}}}};

// The assembly Baugruppe.asm placing parts 1..parts, each a distinct file; one part alone when
// parts is 0. sheetMetal: the parts are sheet metal with a flat pattern each. open: the parts are
// open in the host already.
nlohmann::json Scenario(const fs::path& folder, int parts, bool sheetMetal, bool open = false) {
  nlohmann::json sets = {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}};
  nlohmann::json documents = nlohmann::json::array();
  nlohmann::json occurrences = nlohmann::json::array();
  for (int i = 1; i <= parts; ++i) {
    const std::string name = (folder / ("Teil" + std::to_string(i) + (sheetMetal ? ".psm" : ".par"))).string();
    WriteFile(name, "model");
    documents.push_back({{"fullName", name}, {"type", sheetMetal ? 4 : 1}, {"open", open}, {"propertySets", sets}});
    if (sheetMetal) documents.back()["flatPattern"] = kBlank;
    occurrences.push_back(name);
  }
  const std::string top =
      (folder / (parts > 0 ? "Baugruppe.asm" : sheetMetal ? "Teil.psm" : "Teil.par")).string();
  WriteFile(top, "model");
  nlohmann::json active = {{"fullName", top}, {"type", parts > 0 ? 3 : sheetMetal ? 4 : 1}, {"propertySets", sets}};
  if (parts == 0 && sheetMetal) active["flatPattern"] = kBlank;
  if (parts > 0) active["occurrences"] = occurrences;
  documents.insert(documents.begin(), active);
  return {{"documents", documents}, {"active", 0}, {"faults", nlohmann::json::array()}};
}

nlohmann::json Sets() {
  return {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}};
}

// Ten assemblies, each placing ten parts and the next; 110 documents in all.
nlohmann::json DeepScenario(const fs::path& folder) {
  nlohmann::json documents = nlohmann::json::array();
  constexpr int kLevels = 10, kParts = 10;
  for (int level = 0; level < kLevels; ++level) {
    const std::string name = (folder / ("Stufe" + std::to_string(level) + ".asm")).string();
    WriteFile(name, "model");
    nlohmann::json occurrences = nlohmann::json::array();
    for (int i = 1; i <= kParts; ++i) {
      const std::string part = (folder / ("Teil" + std::to_string(level) + "_" + std::to_string(i) + ".par")).string();
      WriteFile(part, "model");
      documents.push_back({{"fullName", part}, {"type", 1}, {"open", false}, {"propertySets", Sets()}});
      occurrences.push_back(part);
    }
    if (level + 1 < kLevels) occurrences.push_back((folder / ("Stufe" + std::to_string(level + 1) + ".asm")).string());
    documents.push_back(
        {{"fullName", name}, {"type", 3}, {"open", level == 0}, {"propertySets", Sets()}, {"occurrences", occurrences}});
  }
  return {{"documents", documents}, {"active", kParts}, {"faults", nlohmann::json::array()}};
}

// Part files whose JSON gives their properties, in 10 folders, beside the active part, the
// scenario's only document.
nlohmann::json FolderScenario(const fs::path& folder, int parts) {
  for (int i = 1; i <= parts; ++i) {
    const fs::path sub = folder / ("Gruppe" + std::to_string(i % 10));
    fs::create_directories(sub);
    WriteFile(sub / ("Teil" + std::to_string(i) + ".par"), nlohmann::json{{"propertySets", Sets()}}.dump());
  }
  const std::string top = (folder / "Teil.par").string();
  WriteFile(top, "model");
  nlohmann::json documents = {{{"fullName", top}, {"type", 1}, {"propertySets", Sets()}}};
  return {{"documents", documents}, {"active", 0}, {"faults", nlohmann::json::array()}};
}

// general: further keys of [Allgemein]; extra: further sections. Scope Ordner lists a folder of
// part files; parts below 0 is the deep assembly.
Measured RunOnce(int parts, const std::string& scope, bool sheetMetal = false, const std::string& general = "",
                 const std::string& extra = "") {
  TempFolder temp;
  const fs::path models = temp.path() / "Konstruktion";
  fs::create_directories(models);
  const nlohmann::json scenario = scope == "Ordner" ? FolderScenario(models, parts)
                                  : parts < 0       ? DeepScenario(models)
                                                    : Scenario(models, parts, sheetMetal, scope == "Offen");
  StandinProcess host(temp.path(), scenario);
  Measured m;
  if (!host.ready()) return m;
  const fs::path program = temp.path() / "Programm";
  fs::create_directories(program);
  fs::copy_file(QUENDAL_BIN, program / "quendal");
  WriteFile(program / "Torvane.ini", "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\nAuto=1\r\nUmfang=" + scope +
                                         "\r\n" + general + "[JPG]\r\nName=%{Dateiname}_%{Projekt}\r\nEndung=.jpg\r\n"
                                         "Breite=1\r\nHöhe=1\r\nDPI=64\r\n" + extra);
  // The child's peak counts the pages it was forked with: the traces read before are given back
  // first, so that each run's peak is the program's own.
  ::malloc_trim(0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const std::string runtime = "XDG_RUNTIME_DIR=" + host.runtimeFolder().string();
    std::string exe = (program / "quendal").string();
    std::string locale = "LC_ALL=C";
    char* argv[] = {exe.data(), nullptr};
    char* envp[] = {const_cast<char*>(runtime.c_str()), locale.data(), nullptr};
    if (std::freopen("/dev/null", "w", stderr) == nullptr) ::_exit(126);
    ::execve(argv[0], argv, envp);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  m.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  m.peakKib = usage.ru_maxrss;
  host.Stop();
  for (const nlohmann::json& e : host.Trace()) {
    if (e.contains("n")) ++m.calls;
    if (e.contains("lookup")) ++m.lookUps;
    if (e.contains("n") || e.contains("lookup") || e.contains("qi") || e.contains("release")) ++m.roundTrips;
    if (e.contains("n") && e.value("object", "") == "documents" && e["member"] == 6) ++m.opens;
    if (e.contains("n") && e.value("object", "") == "application" && e["member"] == 46 &&
        e["args"][0].value("value", "").starts_with("Quendal: "))
      ++m.documents;
  }
  if (m.documents == 0) m.documents = 1;  // a run of one document posts no progress
  return m;
}

void Print(const char* label, const Measured& m) {
  const double n = m.documents > 0 ? m.documents : 1;
  std::printf("%-31s status %d  documents %4d  opens %4d  host calls/doc %5.1f  round trips/doc %6.2f  "
              "look-ups/doc %4.1f  cpu/doc %6.3f ms  peak %6ld KiB\n",
              label, m.status, m.documents, m.opens, m.calls / n, m.roundTrips / n, m.lookUps / n, m.cpuMs / n,
              m.peakKib);
}

}  // namespace
}  // namespace quendal::testing

int main(int argc, char** argv) {
  using namespace quendal::testing;
  const int parts = argc > 1 ? std::atoi(argv[1]) : 500;
  const Measured single = RunOnce(0, "Dokument");
  const Measured alone = RunOnce(0, "Baugruppe");
  const Measured batch = RunOnce(parts, "Baugruppe");
  Print("one document (Dokument)", single);
  Print("one part (Baugruppe)", alone);
  Print((std::to_string(parts) + " parts (Baugruppe)").c_str(), batch);
  std::printf("per document over the single run: %+.1f host calls; peak memory %+ld KiB over one part\n",
              batch.calls / static_cast<double>(batch.documents > 0 ? batch.documents : 1) - single.calls,
              batch.peakKib - alone.peakKib);
  // The files chosen: the picture alone costs no 3D copy's request.
  const Measured pictures = RunOnce(parts, "Baugruppe", false, "Dateien=Bild\r\n");
  Print((std::to_string(parts) + " parts, Dateien=Bild").c_str(), pictures);
  // Sheet metal: the flat pattern beside picture and 3D copy, against the same parts without it.
  const Measured sheets = RunOnce(parts, "Baugruppe", true);
  const Measured flat = RunOnce(parts, "Baugruppe", true, "", "[DXF]\r\n");
  Print((std::to_string(parts) + " sheet metal").c_str(), sheets);
  Print((std::to_string(parts) + " sheet metal with [DXF]").c_str(), flat);
  const auto perDocument = [](const Measured& m) { return m.calls / static_cast<double>(m.documents > 0 ? m.documents : 1); };
  std::printf("the flat pattern costs %+.1f host calls per document\n", perDocument(flat) - perDocument(sheets));
  const Measured deep = RunOnce(-1, "Baugruppe");
  const Measured folder = RunOnce(parts, "Ordner", false, "Unterordner=1\r\n");
  Print("10 levels, 110 docs (Baugruppe)", deep);
  Print((std::to_string(parts) + "+1 files (Ordner)").c_str(), folder);
  // The same parts open already: a folder's document costs its open and its close more.
  const Measured open = RunOnce(parts, "Offen");
  Print((std::to_string(parts) + "+1 open (Offen)").c_str(), open);
  std::printf("a folder's document costs %+.1f host calls over an open one\n", perDocument(folder) - perDocument(open));
  const bool ok = single.status == 0 && alone.status == 0 && batch.status == 0 && pictures.status == 0 &&
                  sheets.status == 0 && flat.status == 0 && deep.status == 0 && folder.status == 0 &&
                  open.status == 0;
  return ok ? 0 : 1;
}
