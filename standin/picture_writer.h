// The pictures the stand-in host writes for a view. The content comes row by row from the caller
// (the rendered shape, render.h, or the neutral drawing below); the encoders are platform bodies
// (picture_writer_posix.cpp), BMP is portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quendal::standin {

enum class PictureFormat { kJpeg, kPng, kBmp };

// By the file name's extension, in any letter case: .jpg/.jpeg, .png, .bmp.
std::optional<PictureFormat> PictureFormatOf(const std::string& fileName);

inline constexpr int kMaxPictureSide = 10000;

// Fills row y (0 is the top) of the picture with its width's RGB triples. Rows are asked for in
// order, from the top or (BMP) from the bottom.
using PictureRows = std::function<void(int y, std::uint8_t* rgb)>;

// The neutral picture of a host without a modelling kernel: a grey gradient from left to right
// with a dark rectangle over the middle half, so that a viewer (or a test) can tell it is ours and
// the right way up. Its colours, for tests that look at pixels:
inline constexpr std::uint8_t kRectangleRgb[3] = {0x20, 0x24, 0x30};
// The grey of column x in a picture width pixels wide: 0x40 at the left edge up to 0xE0.
std::uint8_t GradientGrey(int x, int width);
// Whether pixel (x, y) lies in the dark rectangle (the middle half in each direction).
bool InRectangle(int x, int y, int width, int height);

// Fills one row (top row is 0) with width RGB triples.
void DrawPictureRow(int y, int width, int height, std::uint8_t* rgb);

// Writes an uncompressed 24-bit BMP of the rows to an open file.
bool WriteBmp(std::FILE* file, int width, int height, const PictureRows& rows);

// Writes the rows as a new file at path, in format; width and height are in 1..kMaxPictureSide.
// On failure error says why; a partial file may remain for the caller to remove.
bool WritePicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                  const PictureRows& rows, std::string& error);

struct DocumentSpec;

// The picture of a document: its shape (or the host's own shape for it) rendered, or for a
// document of type kDrawingDocumentType its sheet (drawing_sheet.h); the neutral picture where
// there is no modelling kernel.
bool WriteDocumentPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                          const DocumentSpec& document, std::string& error);

}  // namespace quendal::standin
