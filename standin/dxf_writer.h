// The flat pattern's DXF, as the host's "SaveAsFlatDXFEx" writes it: AutoCAD 2000 (AC1015) in
// millimetres; the outline one closed LWPOLYLINE and each hole a CIRCLE on layer "Kontur", each
// bend a LINE on layer "Biegelinien". Portable text, no modelling kernel: both faces write it.
#pragma once

#include <string>

#include "standin/scenario.h"

namespace quendal::standin {

inline constexpr char kDxfOutlineLayer[] = "Kontur";
inline constexpr char kDxfBendLayer[] = "Biegelinien";

// The whole file; null for a part never flattened, which gives a drawing without entities.
std::string FlatPatternDxf(const FlatPattern* blank);

}  // namespace quendal::standin
