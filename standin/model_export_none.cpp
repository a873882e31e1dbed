// No modelling kernel, so no IGES or STL translator: the host refuses those copies.
#include "standin/model_export.h"

namespace quendal::standin {

bool CanWriteModel(ModelFormat) { return false; }

bool WriteModelFile(ModelFormat, const std::filesystem::path&, const std::string&, const ModelShape*,
                    std::string& error) {
  error = "this host has no translator for that format";
  return false;
}

}  // namespace quendal::standin
