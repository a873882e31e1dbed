#pragma once

// GCC 12 reports -Wrestrict inside libstdc++'s std::string::replace, reached from
// operator+(const char*, std::string&&) or from assigning a literal, where the two ranges cannot
// overlap (GCC bug 105651, fixed in GCC 13). Put these around the statements it reports; other
// compilers see nothing.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ == 12
#define QUENDAL_GCC12_RESTRICT_OFF \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wrestrict\"")
#define QUENDAL_GCC12_RESTRICT_ON _Pragma("GCC diagnostic pop")
#else
#define QUENDAL_GCC12_RESTRICT_OFF
#define QUENDAL_GCC12_RESTRICT_ON
#endif
