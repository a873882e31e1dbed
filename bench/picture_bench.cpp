// The stand-in host's pictures and STEP copies of the sample documents: time and peak memory by
// picture size, on one core (the host draws and translates in its one thread; the times are the
// thread's processor time, best of several runs).
//
//   build/bin/standin_picture_bench [--out FOLDER] [--samples FOLDER] [--size WIDTHxHEIGHT]
//
// "draw" is the rendering alone (rows into memory), "png" / "jpg" the picture file as the host
// writes it; the memory column is how far the process's peak resident size rose above where it
// stood before the case. A drawing's picture is its sheet, drawn only into the file (its "draw"
// is left empty), and instead of a STEP copy (a drawing has none) the drawing's PDF is timed,
// before its pictures, so that its memory includes cairo's and the fonts' first use.
// With --out the pictures and the PDF are kept there for a look.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "standin/drawing_sheet.h"
#include "standin/dxf_writer.h"
#include "standin/model_export.h"
#include "standin/picture_writer.h"
#include "standin/render.h"
#include "standin/scenario.h"
#include "standin/shape.h"
#include "standin/step_writer.h"

namespace {

using namespace quendal::standin;
using Clock = std::chrono::steady_clock;

long StatusKib(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::strlen(key)));
  }
  return -1;
}

// Resets the peak resident size to the current one (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

struct Measure {
  double milliseconds;
  long peakKib;
};

// The processor time of this thread, which is the time on one core whatever else the machine does.
double CpuMilliseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The best time of runs, and the peak memory of the first.
Measure Time(int runs, const std::function<void()>& work) {
  ResetPeak();
  const long before = StatusKib("VmRSS:");
  double best = 1e300;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const double start = CpuMilliseconds();
    work();
    best = std::min(best, CpuMilliseconds() - start);
    if (i == 0) peak = StatusKib("VmHWM:") - before;
  }
  return {best, peak};
}

struct Sample {
  const char* document;
  const char* geometry;
  std::int32_t type;
};
const Sample kSamples[] = {{"Halter.par", "Halter.brep", 1},
                           {"Abdeckung.psm", "Abdeckung.brep", 4},
                           {"Baugruppe.asm", "Baugruppe.brep", 3},
                           {"Halter.dft", "Halter.brep", kDrawingDocumentType}};

struct Size {
  int width, height;
};
const std::vector<Size> kSizes = {{800, 450}, {1600, 900}, {2000, 2000}, {4000, 4000}};

}  // namespace

int main(int argc, char** argv) {
  std::string samples = SAMPLES_DIR, out;
  std::vector<Size> sizes = kSizes;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--out") == 0) out = argv[i + 1];
    if (std::strcmp(argv[i], "--samples") == 0) samples = argv[i + 1];
    Size size;
    if (std::strcmp(argv[i], "--size") == 0 &&
        std::sscanf(argv[i + 1], "%dx%d", &size.width, &size.height) == 2) {
      sizes = {size};
    }
  }
  const std::string scratch =
      out.empty() ? (std::filesystem::temp_directory_path() / "standin_picture_bench").string() : out;
  std::filesystem::create_directories(scratch);

  std::printf("%-14s %-11s %7s %9s %9s %9s %9s %9s\n", "sample", "size", "samples", "draw ms", "draw MiB",
              "png ms", "jpg ms", "file MiB");
  for (const Sample& s : kSamples) {
    std::string error;
    DocumentSpec document;
    document.fullName = "/bench/" + std::string(s.document);
    document.type = s.type;
    const auto load = Clock::now();
    document.shape = ReadShapeFile(samples + "/" + s.geometry, error);
    const double loadMs = std::chrono::duration<double, std::milli>(Clock::now() - load).count();
    if (!document.shape) {
      std::fprintf(stderr, "%s: %s\n", s.geometry, error.c_str());
      return 1;
    }
    const Mesh& mesh = *MeshOf(document.shape.get());
    const bool drawing = s.type == kDrawingDocumentType;
    if (drawing) {
      // The title block as the sample drawing's scenario fills it.
      Scenario sample;
      if (LoadScenario(samples + "/../Halter-Zeichnung.json", sample, error) && !sample.documents.empty()) {
        document.propertySets = sample.documents[0].propertySets;
      }
    }
    // The PDF first, so that its memory includes what cairo and the fonts take on first use.
    if (drawing) {
      std::string stem = s.document;
      std::replace(stem.begin(), stem.end(), '.', '_');
      const std::string pdf = scratch + "/" + stem + ".pdf";
      const Measure print = Time(3, [&] {
        if (!WriteDrawingPdf(pdf, document, error))
          std::fprintf(stderr, "%s: %s\n", pdf.c_str(), error.c_str());
      });
      std::error_code ec;
      const auto bytes = std::filesystem::file_size(pdf, ec);
      std::printf(
          "%-14s read and triangulate %.1f ms (%zu triangles); PDF of the sheet %.1f ms, %.1f MiB peak, %ju "
          "bytes\n\n",
          s.document, loadMs, mesh.TriangleCount(), print.milliseconds, print.peakKib / 1024.0,
          static_cast<std::uintmax_t>(ec ? 0 : bytes));
      if (out.empty()) std::filesystem::remove(pdf, ec);
    }
    for (const Size& size : sizes) {
      const int runs = size.width * size.height <= 2'000'000 ? 7 : 2;
      std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(size.width));
      int ss = 0;
      Measure draw{0, 0};
      if (!drawing) {
        draw = Time(runs, [&] {
          ShapePicture picture(mesh, size.width, size.height);
          for (int y = 0; y < size.height; ++y) picture.Row(y, row.data());
          ss = picture.Supersampling();
        });
      }
      std::string stem = s.document;
      std::replace(stem.begin(), stem.end(), '.', '_');
      const std::string base =
          scratch + "/" + stem + "_" + std::to_string(size.width) + "x" + std::to_string(size.height);
      const auto file = [&](const std::string& name, PictureFormat format) {
        return Time(runs > 2 ? 3 : 1, [&] {
          if (!WriteDocumentPicture(name, format, size.width, size.height, document, error)) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
          }
        });
      };
      const Measure png = file(base + ".png", PictureFormat::kPng);
      const Measure jpg = file(base + ".jpg", PictureFormat::kJpeg);
      char label[32];
      std::snprintf(label, sizeof label, "%dx%d", size.width, size.height);
      if (drawing) {
        std::printf("%-14s %-11s %7s %9s %9s %9.1f %9.1f %9.1f\n", s.document, label, "-", "-", "-",
                    png.milliseconds, jpg.milliseconds, std::max(png.peakKib, jpg.peakKib) / 1024.0);
      } else {
        std::printf("%-14s %-11s %6dx %9.1f %9.1f %9.1f %9.1f %9.1f\n", s.document, label, ss * ss,
                    draw.milliseconds, draw.peakKib / 1024.0, png.milliseconds, jpg.milliseconds,
                    std::max(png.peakKib, jpg.peakKib) / 1024.0);
      }
      if (out.empty()) {
        std::filesystem::remove(base + ".png");
        std::filesystem::remove(base + ".jpg");
      }
    }
    if (drawing) continue;
    std::string text;
    const Measure step =
        Time(3, [&] { text = StepFileText(s.document, "2026-01-01T00:00:00", document.shape.get()); });
    std::printf(
        "%-14s read and triangulate %.1f ms (%zu triangles); STEP copy %.1f ms, %.1f MiB peak, %zu bytes\n",
        s.document, loadMs, mesh.TriangleCount(), step.milliseconds, step.peakKib / 1024.0, text.size());
    // The other 3D copies, written into the scratch folder.
    for (const auto& [format, extension] : {std::pair{ModelFormat::kIges, ".igs"}, std::pair{ModelFormat::kStl, ".stl"}}) {
      const std::string file = scratch + "/copy" + extension;
      const Measure copy = Time(3, [&] {
        if (!WriteModelFile(format, file, s.document, document.shape.get(), error))
          std::fprintf(stderr, "%s: %s\n", file.c_str(), error.c_str());
      });
      std::error_code ec;
      std::printf("%-14s %s copy %.1f ms, %.1f MiB peak, %ju bytes\n", s.document, extension + 1, copy.milliseconds,
                  copy.peakKib / 1024.0, static_cast<std::uintmax_t>(std::filesystem::file_size(file, ec)));
      std::filesystem::remove(file, ec);
    }
    std::printf("\n");
  }
  // The sheet-metal cover's flat pattern, as the host writes it per part.
  Scenario cover;
  std::string error;
  if (LoadScenario(samples + "/../Abdeckung.json", cover, error) && !cover.documents.empty() &&
      cover.documents[0].flatPattern) {
    std::string dxf;
    const Measure m = Time(50, [&] { dxf = FlatPatternDxf(&*cover.documents[0].flatPattern); });
    std::printf("%-14s flat pattern DXF %.3f ms, %zu bytes\n", "Abdeckung.psm", m.milliseconds, dxf.size());
  }
  return 0;
}
