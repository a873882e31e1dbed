/*
 * Ties each kind of output file to its word and each host document type to its kinds; the list
 * parser compares against those same words, so changing one changes what a list accepts.
 */
#include "settings/output_kinds.h"

#include "settings/setting_text.h"

namespace quendal {

std::string_view OutputKindName(OutputKind kind) {
  switch (kind) {
    case OutputKind::kPicture:
      return "Bild";
    case OutputKind::kStep:
      return "STEP";
    case OutputKind::kPdf:
      return "PDF";
    case OutputKind::kDxf:
      return "DXF";
  }
  return {};
}

OutputKinds KindsForDocumentType(std::int32_t type) {
  switch (type) {
    case 1:  // part
    case 8:
    case 3:  // assembly
    case 7:
    case 10:
      return {OutputKind::kPicture, OutputKind::kStep};
    case 4:  // sheet metal
    case 9:
      return {OutputKind::kPicture, OutputKind::kStep, OutputKind::kDxf};
    case 2:  // drawing
      return {OutputKind::kPicture, OutputKind::kPdf};
    default:
      return {OutputKind::kPicture};
  }
}

std::optional<OutputKinds> ParseOutputKinds(std::string_view text) {
  OutputKinds kinds;
  for (std::string_view word : SplitList(text)) {
    bool known = false;
    for (OutputKind kind : kOutputKinds) {
      if (EqualsIgnoringCase(word, OutputKindName(kind))) {
        kinds.Add(kind);
        known = true;
      }
    }
    // One unknown word rejects the whole list: "STEP;XYZ" gives nothing, not STEP alone.
    if (!known) return std::nullopt;
  }
  // Still an empty set when the text held no words, as with ";", so callers test empty() besides
  // nullopt.
  return kinds;
}

}  // namespace quendal
