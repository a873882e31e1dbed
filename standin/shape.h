// The document's shape as the host holds it: read from the scenario's geometry file, or made by
// the host for a document that names none. The modelling is a platform body: OpenCASCADE where it
// is built in (shape_occt.cpp), else none (shape_none.cpp), where a shape has no triangles and the
// host draws a neutral picture.
#pragma once

#include <memory>
#include <string>

#include "standin/render.h"

namespace quendal::standin {

class ModelShape;

// Reads a BREP (.brep) or STEP (.stp, .step) file, named in UTF-8, its extension compared without
// regard to letter case, and triangulates it. On failure returns null and error says what is wrong
// with the file (without naming it).
std::shared_ptr<const ModelShape> ReadShapeFile(const std::string& file, std::string& error);

// The host's own shape for a document of that file name: a block with a round hole through it,
// its sizes derived from the name (StepBlockFor). Null without a modelling kernel. Throws
// std::runtime_error when the kernel fails.
std::shared_ptr<const ModelShape> HostShapeFor(const std::string& documentName);

// The shape's triangles; null for none (or without a modelling kernel).
const Mesh* MeshOf(const ModelShape* shape);

}  // namespace quendal::standin
