/*
 * Builds the text pieces of a STEP file: string literals, the header, the block's sizes and the
 * time stamp. The header sends the document name and the time stamp through the string encoder,
 * which first splits their bytes into code points. The functions share no state, so they can be
 * called in any order, and only the time stamp depends on the clock.
 */
#include "standin/step_writer.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/utf8.h"

namespace quendal::standin {
namespace {

// Each code point of the text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<char32_t> CodePoints(const std::string& s) {
  std::vector<char32_t> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(s, i, cp);
    out.push_back(length > 0 ? cp : 0xFFFD);
    // A bad byte still moves the position by one, so the loop ends and decoding resumes at the
    // next byte.
    i += length > 0 ? length : 1;
  }
  return out;
}

}  // namespace

std::string StepString(const std::string& utf8) {
  std::string out = "'";
  // The escape run now open. Neighbours of the same width share one run: aéb becomes
  // 'a\X2\00E9\X0\b'.
  enum { kPlain, kWide2, kWide4 } mode = kPlain;
  char hex[16];
  for (char32_t cp : CodePoints(utf8)) {
    if (cp >= 0x20 && cp <= 0x7E) {
      if (mode != kPlain) out += "\\X0\\";
      mode = kPlain;
      if (cp == '\'') {
        out += "''";
      } else if (cp == '\\') {
        out += "\\\\";
      } else {
        out += static_cast<char>(cp);
      }
    } else if (cp <= 0xFFFF) {
      // The open run is closed before one of the other width starts.
      if (mode == kWide4) out += "\\X0\\";
      if (mode != kWide2) out += "\\X2\\";
      mode = kWide2;
      std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(cp));
      out += hex;
    } else {
      if (mode == kWide2) out += "\\X0\\";
      if (mode != kWide4) out += "\\X4\\";
      mode = kWide4;
      std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(cp));
      out += hex;
    }
  }
  if (mode != kPlain) out += "\\X0\\";
  out += "'";
  return out;
}

std::string StepHeaderText(const std::string& documentName, const std::string& timeStamp) {
  std::string t;
  t += "ISO-10303-21;\n";
  t += "HEADER;\n";
  t += "FILE_DESCRIPTION((" + StepString("STEP copy of " + documentName) + "),'2;1');\n";
  t += "FILE_NAME(" + StepString(documentName) + "," + StepString(timeStamp) +
       ",(''),(''),'cad-standin','cad-standin','');\n";
  t += "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\n";
  t += "ENDSEC;\n";
  return t;
}

StepBlock StepBlockFor(const std::string& documentName) {
  // FNV-1a: the same on every platform and in every run.
  std::uint64_t h = 14695981039346656037u;
  // Unsigned arithmetic wraps at 64 bits, which the hash relies on.
  for (unsigned char c : documentName) h = (h ^ c) * 1099511628211u;
  StepBlock b;
  // Whole millimetres: length 40 to 100, width 20 to 60, height 5 to 25.
  b.length = 40 + static_cast<double>(h % 61);
  b.width = 20 + static_cast<double>((h >> 8) % 41);
  b.height = 5 + static_cast<double>((h >> 16) % 21);
  // A tenth to a quarter of the shorter side, in half millimetres.
  const double shorter = b.length < b.width ? b.length : b.width;
  const double fraction = 0.1 + static_cast<double>((h >> 24) % 16) / 100;
  // The cast rounds down: 33 * 0.17 * 2 = 11.22 becomes 11, a radius of 5.5. The diameter is at
  // most half the shorter side, so the hole stays inside the block.
  b.holeRadius = static_cast<double>(static_cast<long>(shorter * fraction * 2)) / 2;
  return b;
}

std::string StepTimeStampNow() {
  using namespace std::chrono;
  const auto now = floor<seconds>(system_clock::now());
  // Midnight UTC; what is left of now is the time of day.
  const auto day = floor<days>(now);
  const year_month_day ymd{day};
  const hh_mm_ss<seconds> time{now - day};
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return buffer;
}

}  // namespace quendal::standin
