// A whole naming pass (folder and name templates with property placeholders) against the real
// cad-standin, on a document of 6 property sets x 50 properties. Reports the time per pass and the
// host calls per pass, against a host whose sets are asked for a property by name and against one
// that takes only numbers (the walk by index).  Run: build/bin/quendal_bench
#include <benchmark/benchmark.h>

#include "host/host_link.h"
#include "naming/output_base.h"
#include "run/run.h"
#include "settings/settings.h"
#include "support/gcc12_restrict.h"
#include "support/standin_process.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

nlohmann::json LargeDocument(const std::string& fullName, bool itemByName) {
  nlohmann::json sets = nlohmann::json::array();
  QUENDAL_GCC12_RESTRICT_OFF
  for (int s = 1; s <= 6; ++s) {
    nlohmann::json props = nlohmann::json::array();
    for (int p = 1; p <= 50; ++p) {
      props.push_back({{"name", "S" + std::to_string(s) + "P" + std::to_string(p)},
                       {"value", "Wert " + std::to_string(p)}});
    }
    sets.push_back({{"name", "Satz" + std::to_string(s)}, {"properties", props}});
  }
  QUENDAL_GCC12_RESTRICT_ON
  nlohmann::json scenario = OneDocumentScenario(fullName, sets);
  scenario["itemByName"] = itemByName;
  return scenario;
}

struct Shape {
  const char* folder;
  const char* name;
};
const Shape kShapes[] = {
    {"%{Dateipfad}\\Bilder", "%{Dateiname}_%{Datum}"},    // no property: no walk
    {"%{Dateipfad}\\%{S1P1}", "%{Dateiname}_%{S1P2}"},    // early properties
    {"%{Dateipfad}\\%{S6P50}", "%{Dateiname}_%{S6P49}"},  // the last ones: the worst for a walk
};

void NamingPass(benchmark::State& state) {
  const Shape& shape = kShapes[state.range(0)];
  const bool byName = state.range(1) == 1;
  TempFolder temp;
  const std::string document = temp / "Proj/Halter.par";
  WriteFile(document, "model");
  StandinProcess host(temp.path(), LargeDocument(document, byName));
  if (!host.ready()) {
    state.SkipWithError("cad-standin did not start");
    return;
  }
  UseRuntimeFolder(host.runtimeFolder());
  TestPlatform platform;
  host::HostSession session(platform);
  HostLink link;
  AttachHost(session, link);
  link.propertySets = host::GetPropertySets(link.activeDocument).value_or(nullptr);
  Settings settings;
  settings.general.outputFolderTemplate = shape.folder;
  settings.kind.nameTemplate = shape.name;

  const std::size_t before = host.Calls().size();
  for (auto _ : state) {
    Result<OutputBase> base = BuildOutputBase(platform, link.activeDocument, link.propertySets, settings,
                                              platform.Now(), link.propertiesByName);
    if (!base) state.SkipWithError("the naming pass failed");
    benchmark::DoNotOptimize(base);
  }
  const std::size_t calls = host.Calls().size() - before;
  state.counters["host_calls_per_pass"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations());
  state.SetLabel(std::string(byName ? "by name: " : "by walk: ") + shape.folder + " | " + shape.name);
  link = HostLink{};
}
BENCHMARK(NamingPass)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
}  // namespace quendal::testing

BENCHMARK_MAIN();
