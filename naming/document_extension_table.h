// The file extension of each document type number the CAD application reports, as the naming
// mangles it out of the document's file name.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace quendal {

// Entries 0 to 10 by the host's document type number; entry 0 and entry 5 are empty.
inline constexpr std::array<std::string_view, 11> kDocumentExtensionTable = {
    "", ".par", ".dft", ".asm", ".psm", "", ".pwd", ".asm", ".par", ".psm", ".asm"};

// The entry for type; empty for a number outside 0 to 10.
constexpr std::string_view DocumentExtension(std::int32_t type) {
  return type >= 0 && type < static_cast<std::int32_t>(kDocumentExtensionTable.size())
             ? kDocumentExtensionTable[static_cast<std::size_t>(type)]
             : std::string_view();
}

// The drawing type (".dft"): it has no model view to prepare.
inline constexpr int kDrawingType = 2;

}  // namespace quendal
