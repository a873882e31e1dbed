// Listing a project tree of 2 000 documents in 50 folders as a folder scope with sub-folders does,
// alone (/0) and with as many pictures in a tree of 50 folders of their own beside it (/1): the
// time of one listing. Run: build/bin/quendal_listing_bench
#include <benchmark/benchmark.h>

#include <string>

#include "platform/platform.h"
#include "support/temp_files.h"

namespace quendal::testing {
namespace {

void ListProjectTree(benchmark::State& state) {
  TempFolder temp;
  const char* const kinds[] = {".par", ".psm", ".asm", ".dft"};
  for (int folder = 0; folder < 50; ++folder) {
    // Ten folders at the top, each with four below it.
    const std::string name = folder < 10 ? "Baugruppe" + std::to_string(folder)
                                         : "Baugruppe" + std::to_string(folder % 10) + "/Teile" + std::to_string(folder);
    for (int file = 0; file < 40; ++file) {
      const std::string base = name + "/Teil" + std::to_string(file);
      temp.Write(base + kinds[file % 4], "x");
      if (state.range(0) == 1) temp.Write("Bilder/" + base + ".jpg", "x");
    }
  }
  const std::vector<std::string> extensions = {".par", ".psm", ".asm", ".dft"};
  std::size_t files = 0;
  for (auto _ : state) {
    const FolderListing listing = RealPlatform().ListFolder(temp.Text(), extensions, true);
    files = listing.files.size();
    benchmark::DoNotOptimize(listing.files.data());
  }
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(ListProjectTree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quendal::testing

BENCHMARK_MAIN();
