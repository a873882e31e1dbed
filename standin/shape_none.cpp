// Shapes without a modelling kernel (the Windows stand-in, the fuzzers): a geometry file must be
// there to be read, but its content is not looked at, and every picture is the neutral one.
#include <fstream>

#include "standin/paths.h"
#include "standin/shape.h"

namespace quendal::standin {

class ModelShape {};

std::shared_ptr<const ModelShape> ReadShapeFile(const std::string& file, std::string& error) {
  error = GeometryFileProblem(file);
  if (!error.empty()) return nullptr;
  std::ifstream in(PathFromUtf8(file), std::ios::binary);
  if (!in) {
    error = "cannot be read";
    return nullptr;
  }
  return std::make_shared<const ModelShape>();
}

std::shared_ptr<const ModelShape> HostShapeFor(const std::string&) { return nullptr; }

const Mesh* MeshOf(const ModelShape*) { return nullptr; }

}  // namespace quendal::standin
