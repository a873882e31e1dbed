// UTF-8 text helpers for the code that must look at code points or hand text to another
// encoding: strict decoding one sequence at a time, the conversion from UTF-16, and paths.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace quendal {

// The length of the valid UTF-8 sequence at text[at] and its code point in codePoint; 0 when the
// bytes there are none: a stray or missing continuation byte, a sequence cut off by the end, an
// overlong form, a surrogate, or a value past U+10FFFF.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);

// UTF-16 as UTF-8. A surrogate without its partner, which UTF-8 cannot carry, becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// A path from UTF-8 text. On Windows a path made from a narrow string would go through the ANSI
// code page; through char8_t it is UTF-8 on every platform. Inline, so that test programs that
// link nothing of the program can build paths the same way.
inline std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

}  // namespace quendal
