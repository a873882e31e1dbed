// The POSIX message box on standard error: the caption line, then every text line indented.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"

namespace quendal {
namespace {

// What the real message box writes to standard error for text.
std::string Shown(const std::string& text) {
  // The process ID keeps test processes that run side by side from sharing the file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("quendal-box-" + std::to_string(::getpid()));
  // What is still buffered belongs to the old target and must leave before the descriptor is
  // switched.
  std::fflush(stderr);
  // dup2 closes what the descriptor pointed to, so this copy is the only way back.
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* out = std::fopen(file.c_str(), "wb");
  ::dup2(::fileno(out), STDERR_FILENO);
  RealPlatform().ShowMessage(text, Icon::kCritical, "Quendal");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(out);
  // Binary, so that a carriage return left in the output is seen and not translated.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::filesystem::remove(file);
  return s.str();
}

TEST(MessageBoxPosixTest, EveryLineBreakStartsAnIndentedLine) {
  struct Case {
    const char* label;
    std::string text;
    std::string lines;  // after the caption line
  };
  // CR LF is one break, LF CR two. The indent is added to blanks already there, so "  ok" comes
  // out with four, and a text that ends in a break gets a last line of the indent alone.
  const Case cases[] = {
      {"one line", "Kein SE Document aktiv!", "  Kein SE Document aktiv!\n"},
      {"CR LF", "Datei nicht vorhanden: \r\n/a/b.par", "  Datei nicht vorhanden: \n  /a/b.par\n"},
      {"empty lines between", "Eigenschaft\r\n\r\nx\r\n\r\nNICHT", "  Eigenschaft\n  \n  x\n  \n  NICHT\n"},
      {"a lone LF cannot forge a caption line", "Datei: \r\n/a\ninformation: Quendal\n  ok",
       "  Datei: \n  /a\n  information: Quendal\n    ok\n"},
      {"a lone CR", "a\rb", "  a\n  b\n"},
      {"LF CR is two breaks", "a\n\rb", "  a\n  \n  b\n"},
      {"a break at the end", "a\r\n", "  a\n  \n"},
      {"empty text", "", "  \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Shown(c.text), "critical: Quendal\n" + c.lines);
  }
}

}  // namespace
}  // namespace quendal
#endif
