// The drawing's sheet without a modelling kernel or a PDF library (the Windows stand-in, the
// fuzzers): no PDF is printed, and the picture is the neutral one.
#include "standin/drawing_sheet.h"

namespace quendal::standin {

bool CanPrintSheets() { return false; }

bool WriteDrawingPdf(const std::filesystem::path&, const DocumentSpec&, std::string& error) {
  error = "this host prints no PDF";
  return false;
}

bool WriteDrawingPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                         const DocumentSpec&, std::string& error) {
  return WritePicture(
      path, format, width, height, [&](int y, std::uint8_t* rgb) { DrawPictureRow(y, width, height, rgb); },
      error);
}

}  // namespace quendal::standin
