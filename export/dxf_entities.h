// Whether a DXF file the CAD application wrote draws anything: a host writes a DXF without a
// single entity for a sheet-metal part that was never flattened.
#pragma once

#include <string>
#include <string_view>

namespace quendal {

// Whether text (a DXF file's ASCII content) holds an entity in its ENTITIES section.
bool DxfTextHasEntities(std::string_view text);

// Whether the DXF file at path holds an entity. A file that cannot be read is taken as written:
// only a file seen empty is the host's empty answer.
bool DxfFileHasEntities(const std::string& path);

}  // namespace quendal
