// The 3D copies besides STEP that document 35 writes, by the name's extension: IGES and binary
// STL of the document's shape. A platform body: OpenCASCADE's translators where the kernel is
// built in (model_export_occt.cpp); none elsewhere (model_export_none.cpp), where the host is
// one without those translators.
#pragma once

#include <filesystem>
#include <string>

namespace quendal::standin {

class ModelShape;

enum class ModelFormat { kIges, kStl };

// Whether this host has a translator for the format.
bool CanWriteModel(ModelFormat format);

// Writes shape (null: the host's own shape for documentName) into file. False with error set
// when the kernel fails or the file cannot be written; never throws.
bool WriteModelFile(ModelFormat format, const std::filesystem::path& file, const std::string& documentName,
                    const ModelShape* shape, std::string& error);

}  // namespace quendal::standin
