// The fuzzers' assertion: a broken invariant is a crash, which is what libFuzzer reports and
// keeps the input of.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace quendal::testing {

inline void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace quendal::testing
