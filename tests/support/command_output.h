// The standard output of a command line run through the shell, for the end-to-end tests that
// read a written file back with a reader nobody here wrote (poppler, ezdxf, admesh).
#pragma once

#include <cstdio>
#include <string>

namespace quendal::testing {

// Empty when the shell cannot be started; standard error only where the command sends it along (2>&1).
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, p)) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace quendal::testing
