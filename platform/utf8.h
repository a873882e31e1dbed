// Strict UTF-8 decoding, one sequence at a time, for the code that must look at code points.
#pragma once

#include <cstddef>
#include <string_view>

namespace quendal {

// The length of the valid UTF-8 sequence at text[at] and its code point in codePoint; 0 when the
// bytes there are none: a stray or missing continuation byte, a sequence cut off by the end, an
// overlong form, a surrogate, or a value past U+10FFFF.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);

}  // namespace quendal
