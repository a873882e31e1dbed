// The picture the stand-in host writes for a view: a grey gradient from left to right with a dark
// rectangle over the middle half, so that a viewer (or a test) can tell it is ours and the right
// way up. The encoders are platform bodies (picture_writer_posix.cpp); the drawing and BMP are
// portable.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace quendal::standin {

enum class PictureFormat { kJpeg, kPng, kBmp };

// By the file name's extension, in any letter case: .jpg/.jpeg, .png, .bmp.
std::optional<PictureFormat> PictureFormatOf(const std::string& fileName);

inline constexpr int kMaxPictureSide = 10000;

// Colours of the drawing, for tests that look at pixels.
inline constexpr std::uint8_t kRectangleRgb[3] = {0x20, 0x24, 0x30};
// The grey of column x in a picture width pixels wide: 0x40 at the left edge up to 0xE0.
std::uint8_t GradientGrey(int x, int width);
// Whether pixel (x, y) lies in the dark rectangle (the middle half in each direction).
bool InRectangle(int x, int y, int width, int height);

// Fills one row (top row is 0) with width RGB triples.
void DrawPictureRow(int y, int width, int height, std::uint8_t* rgb);

// Writes an uncompressed 24-bit BMP of the drawing to an open file.
bool WriteBmp(std::FILE* file, int width, int height);

// Writes the drawing as a new file at path, in format; width and height are in 1..kMaxPictureSide.
// On failure error says why; a partial file may remain for the caller to remove.
bool WritePicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                  std::string& error);

}  // namespace quendal::standin
