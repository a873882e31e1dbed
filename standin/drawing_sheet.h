// The sheet of a drawing document: an A3 landscape sheet with a frame, a title block (the
// document's file name, its properties Benennung, Projekt and Material, the scale) and four views
// of the drawing's shape (front, from the left, from above, isometric), each drawn as the edges
// that remain visible once the modelling kernel has removed the hidden ones. The host prints it as
// a one-page vector PDF, and its picture of a drawing is the same sheet in pixels.
//
// The drawing is a platform body: drawing_sheet_occt.cpp (OpenCASCADE's hidden-line removal,
// cairo for the PDF and the pixels) where both are built in; drawing_sheet_none.cpp elsewhere (the
// Windows stand-in, the fuzzers), which prints no PDF and shows the neutral picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "standin/picture_writer.h"

namespace quendal::standin {

struct DocumentSpec;

// The sheet in millimetres, and the places on it, measured from its top left corner.
inline constexpr double kSheetWidthMm = 420, kSheetHeightMm = 297;

struct SheetRect {
  double x0, y0, x1, y1;
};

enum class SheetView { kFront, kLeft, kTop, kIsometric };
inline constexpr int kSheetViews = 4;

// The frame leaves the wider filing margin on the left; the title block sits at its bottom right.
inline constexpr SheetRect kSheetFrame = {20, 10, 410, 287};
inline constexpr SheetRect kSheetTitleBlock = {230, 247, 410, 287};

// The area each view is fitted into, in first-angle projection: the front view at the top left,
// the view from the left on its right, the view from above below it; the isometric view in the
// last quarter, above the title block.
inline constexpr SheetRect kSheetViewAreas[kSheetViews] = {
    {20, 10, 215, 148.5}, {215, 10, 410, 148.5}, {20, 148.5, 215, 287}, {215, 148.5, 410, 247}};

// The colour around the sheet in a drawing's picture.
inline constexpr std::uint8_t kDrawingSurroundRgb[3] = {0xA9, 0xAF, 0xB8};

// Whether this host can print a sheet as PDF at all.
bool CanPrintSheets();

// Writes the drawing's sheet as a new one-page PDF file at path. On failure error says why; a
// partial file may remain for the caller to remove.
bool WriteDrawingPdf(const std::filesystem::path& path, const DocumentSpec& document, std::string& error);

// Writes the drawing's picture: the sheet, landscape, fitted into width x height pixels on the
// surround colour.
bool WriteDrawingPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                         const DocumentSpec& document, std::string& error);

}  // namespace quendal::standin
