// The drawing's sheet without a modelling kernel or a PDF library (the Windows stand-in, the
// fuzzers): the PDF is the frame and the title block from our own small writer, without views,
// and the picture is the neutral one.
#include "standin/drawing_sheet.h"

#include "standin/sheet_pdf.h"

namespace quendal::standin {

bool CanPrintSheets() { return true; }

bool WriteDrawingPdf(const std::filesystem::path& path, const DocumentSpec& document, std::string& error) {
  return WriteSheetPdf(path, document, error);
}

bool WriteDrawingPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                         const DocumentSpec&, std::string& error) {
  return WritePicture(
      path, format, width, height, [&](int y, std::uint8_t* rgb) { DrawPictureRow(y, width, height, rgb); },
      error);
}

}  // namespace quendal::standin
