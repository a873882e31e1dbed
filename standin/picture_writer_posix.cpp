// Picture encoders on POSIX: libjpeg(-turbo) and libpng, both of which report errors by longjmp.
// Everything with a destructor is created before setjmp and not changed after it.
#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>
#include <png.h>

#include "standin/picture_writer.h"

namespace quendal::standin {
namespace {

struct JpegError {
  // Must stay the first member: JpegErrorExit casts the manager's address back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr info) {
  auto* e = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, e->message);
  // libjpeg requires error_exit not to return, so control goes back to the setjmp in WriteJpeg
  // with the message already stored.
  std::longjmp(e->jump, 1);
}

// Replaces the default output, which prints to stderr.
void JpegQuiet(j_common_ptr) {}

bool WriteJpeg(std::FILE* file, int width, int height, const PictureRows& rows, std::string& error) {
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
  jpeg_compress_struct info;
  JpegError e;
  // Leaves the struct's memory manager null, which jpeg_destroy_compress accepts, so the error
  // branch can run even if jpeg_create_compress itself fails.
  std::memset(&info, 0, sizeof info);
  e.message[0] = '\0';
  // Fills in the default handlers, so the two replacements must come after it.
  info.err = jpeg_std_error(&e.manager);
  e.manager.error_exit = JpegErrorExit;
  e.manager.output_message = JpegQuiet;
  // Set before the first call that can report an error; a jump to a buffer not yet filled would be
  // undefined.
  if (setjmp(e.jump)) {
    jpeg_destroy_compress(&info);
    error = std::string("JPEG: ") + e.message;
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Derives its settings from in_color_space, which therefore has to be set first.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  // jpeg_write_scanlines advances next_scanline, which ends the loop; one row buffer is reused
  // throughout.
  while (info.next_scanline < info.image_height) {
    rows(static_cast<int>(info.next_scanline), row.data());
    JSAMPROW scanline[1] = {row.data()};
    jpeg_write_scanlines(&info, scanline, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

struct PngError {
  char message[256];
};

void PngErrorExit(png_structp png, png_const_charp message) {
  auto* e = static_cast<PngError*>(png_get_error_ptr(png));
  // Cuts a longer message to 255 characters and terminates it.
  std::snprintf(e->message, sizeof e->message, "%s", message);
  // libpng's error handler must not return; this resumes at the setjmp in WritePng.
  png_longjmp(png, 1);
}

void PngQuiet(png_structp, png_const_charp) {}

bool WritePng(std::FILE* file, int width, int height, const PictureRows& rows, std::string& error) {
  std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(width));
  PngError e;
  e.message[0] = '\0';
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, PngErrorExit, PngQuiet);
  if (!png) {
    error = "PNG: out of memory";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info) {
    // Only the write struct exists yet, so there is no info struct to free.
    png_destroy_write_struct(&png, nullptr);
    error = "PNG: out of memory";
    return false;
  }
  // Both structs exist before this point, so the error branch can free them together.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    error = std::string("PNG: ") + e.message;
    return false;
  }
  png_init_io(png, file);
  // Eight bits per channel and RGB match the three bytes per pixel that rows delivers, so no
  // conversion is set up.
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    rows(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                  const PictureRows& rows, std::string& error) {
  // Checked before fopen, whose "wb" would already empty an existing file. The limit also keeps
  // the BMP sizes within 32 bits: 30000 * 10000 bytes is 300 million.
  if (width < 1 || height < 1 || width > kMaxPictureSide || height > kMaxPictureSide) {
    error = "picture size out of range";
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create " + path.string() + ": " + std::strerror(errno);
    return false;
  }
  bool ok = false;
  switch (format) {
    case PictureFormat::kJpeg:
      ok = WriteJpeg(file, width, height, rows, error);
      break;
    case PictureFormat::kPng:
      ok = WritePng(file, width, height, rows, error);
      break;
    case PictureFormat::kBmp:
      ok = WriteBmp(file, width, height, rows);
      // WriteBmp only returns false, so the text is supplied here.
      if (!ok) error = "BMP: write failed";
      break;
  }
  // fclose stands first so that it runs after a failed encoder too. It flushes buffered bytes, so
  // a full disk may show up only here; an encoder's earlier error text is kept.
  if (std::fclose(file) != 0 && ok) {
    ok = false;
    error = "cannot write " + path.string() + ": " + std::strerror(errno);
  }
  return ok;
}

}  // namespace quendal::standin
