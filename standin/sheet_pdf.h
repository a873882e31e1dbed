// The drawing's sheet as PDF without a drawing library: a small writer of our own for the host
// that has none (the Windows stand-in). One A3 landscape page with the frame, its centring marks
// and the title block (the document's file name and its properties Benennung, Projekt and
// Material), the texts in the standard Helvetica font; without a modelling kernel there are no
// views to draw and the scale field stays empty.
#pragma once

#include <filesystem>
#include <string>

namespace quendal::standin {

struct DocumentSpec;

// The whole file's bytes.
std::string SheetPdf(const DocumentSpec& document);

// Writes SheetPdf to path. On failure error says why; a partial file may remain.
bool WriteSheetPdf(const std::filesystem::path& path, const DocumentSpec& document, std::string& error);

}  // namespace quendal::standin
