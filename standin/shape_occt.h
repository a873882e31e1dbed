// The shape as OpenCASCADE holds it, for the bodies that model and translate it.
#pragma once

#include <TopoDS_Shape.hxx>

#include "standin/shape.h"

namespace quendal::standin {

class ModelShape {
 public:
  TopoDS_Shape shape;
  Mesh mesh;
};

// Keeps the kernel's readers and translators, which report on standard output, quiet: the host's
// output is its own.
void QuietKernel();

}  // namespace quendal::standin
