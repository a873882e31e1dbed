// The kinds of file a run can have the CAD application write for a document, and which of them
// a document type has at all.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace quendal {

enum class OutputKind : std::uint8_t {
  kPicture,  // "Bild": the picture of the view
  kStep,     // "STEP": the 3D copy, in the format of its extension
  kPdf,      // "PDF": a drawing's sheet
  kDxf,      // "DXF": the flat pattern of sheet metal
};

// In the order the status text looks for the first file written.
inline constexpr OutputKind kOutputKinds[] = {OutputKind::kPicture, OutputKind::kPdf, OutputKind::kDxf,
                                              OutputKind::kStep};

// The kind's word in "Dateien" and in the record's header.
std::string_view OutputKindName(OutputKind kind);

// A set of kinds.
class OutputKinds {
 public:
  constexpr OutputKinds() = default;
  constexpr OutputKinds(std::initializer_list<OutputKind> kinds) {
    for (OutputKind kind : kinds) Add(kind);
  }
  constexpr void Add(OutputKind kind) { bits_ |= Bit(kind); }
  constexpr bool Has(OutputKind kind) const { return (bits_ & Bit(kind)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  friend constexpr OutputKinds operator&(OutputKinds a, OutputKinds b) {
    OutputKinds both;
    both.bits_ = a.bits_ & b.bits_;
    return both;
  }
  friend constexpr bool operator==(OutputKinds, OutputKinds) = default;

 private:
  static constexpr std::uint8_t Bit(OutputKind kind) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(kind));
  }
  std::uint8_t bits_ = 0;
};

// The kinds a document of the host's type number can have: a picture every document; the 3D copy
// parts, sheet metal and assemblies (types 1, 8; 4, 9; 3, 7, 10); the PDF drawings (type 2); the
// flat pattern sheet metal (types 4 and 9).
OutputKinds KindsForDocumentType(std::int32_t type);

// The kinds a "Dateien" value lists: words separated by "," or ";", blanks around them dropped,
// letter case ignored, empty words skipped. Nothing when a word is none of the kinds' words.
std::optional<OutputKinds> ParseOutputKinds(std::string_view text);

}  // namespace quendal
