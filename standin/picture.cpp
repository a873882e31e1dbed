/*
 * Chooses a picture format from a file name, decides where a document's pixel rows come from, and
 * encodes BMP. WriteDocumentPicture hands a drawing to WriteDrawingPicture; for other documents it
 * wraps the rendered mesh or the neutral drawing in a callback. WritePicture then pulls rows
 * through that callback while the shape and its renderer are still alive on the caller's stack.
 */
#include <exception>
#include <optional>
#include <vector>

#include "standin/drawing_sheet.h"
#include "standin/paths.h"
#include "standin/picture_writer.h"
#include "standin/render.h"
#include "standin/scenario.h"
#include "standin/shape.h"

namespace quendal::standin {

std::optional<PictureFormat> PictureFormatOf(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".jpg" || ext == ".jpeg") return PictureFormat::kJpeg;
  if (ext == ".png") return PictureFormat::kPng;
  if (ext == ".bmp") return PictureFormat::kBmp;
  return std::nullopt;
}

std::uint8_t GradientGrey(int x, int width) {
  // A single column would make the divisor below zero.
  if (width <= 1) return 0x40;
  // For width 5, column 2 gives 0x40 + 160 * 2 / 4 = 144 (0x90), and column 4 gives 224 (0xE0). x
  // must lie in 0..width-1.
  return static_cast<std::uint8_t>(0x40 + (0xA0 * static_cast<long long>(x)) / (width - 1));
}

bool InRectangle(int x, int y, int width, int height) {
  // Quarters round down: width 10 has a quarter of 2, so columns 2 to 7 are inside. Below 4 the
  // quarter is 0 and the rectangle spans that whole direction.
  return x >= width / 4 && x < width - width / 4 && y >= height / 4 && y < height - height / 4;
}

void DrawPictureRow(int y, int width, int height, std::uint8_t* rgb) {
  for (int x = 0; x < width; ++x) {
    std::uint8_t* p = rgb + 3 * static_cast<std::size_t>(x);
    if (InRectangle(x, y, width, height)) {
      p[0] = kRectangleRgb[0];
      p[1] = kRectangleRgb[1];
      p[2] = kRectangleRgb[2];
    } else {
      p[0] = p[1] = p[2] = GradientGrey(x, width);
    }
  }
}

namespace {
void PutLe(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  // Shifting puts the low byte first whatever the machine's byte order: 40 in 4 bytes becomes 28
  // 00 00 00.
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}
}  // namespace

bool WriteBmp(std::FILE* file, int width, int height, const PictureRows& rows) {
  // BMP rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16.
  const std::uint32_t stride = (3u * static_cast<std::uint32_t>(width) + 3u) & ~3u;
  const std::uint32_t imageSize = stride * static_cast<std::uint32_t>(height);
  std::vector<std::uint8_t> header;
  // BITMAPFILEHEADER
  header.push_back('B');
  header.push_back('M');
  PutLe(header, 14 + 40 + imageSize, 4);
  PutLe(header, 0, 4);
  PutLe(header, 14 + 40, 4);
  // BITMAPINFOHEADER: positive height, so rows are stored bottom-up.
  PutLe(header, 40, 4);
  PutLe(header, static_cast<std::uint32_t>(width), 4);
  PutLe(header, static_cast<std::uint32_t>(height), 4);
  PutLe(header, 1, 2);
  PutLe(header, 24, 2);
  PutLe(header, 0, 4);  // BI_RGB
  PutLe(header, imageSize, 4);
  PutLe(header, 3780, 4);  // 96 dpi
  PutLe(header, 3780, 4);
  PutLe(header, 0, 4);
  PutLe(header, 0, 4);
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;

  std::vector<std::uint8_t> rgb(3 * static_cast<std::size_t>(width));
  // The loop below sets only the first 3 * width bytes, so the padding keeps its zeros.
  std::vector<std::uint8_t> row(stride, 0);
  for (int y = height - 1; y >= 0; --y) {
    rows(y, rgb.data());
    for (int x = 0; x < width; ++x) {  // BMP wants BGR
      row[3 * x] = rgb[3 * x + 2];
      row[3 * x + 1] = rgb[3 * x + 1];
      row[3 * x + 2] = rgb[3 * x];
    }
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
  }
  return true;
}

bool WriteDocumentPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                          const DocumentSpec& document, std::string& error) {
  if (document.type == kDrawingDocumentType) {
    return WriteDrawingPicture(path, format, width, height, document, error);
  }
  std::shared_ptr<const ModelShape> own;
  // shape only borrows; own keeps the host's shape alive until the picture is written.
  const ModelShape* shape = document.shape.get();
  if (!shape) {
    try {
      // A throw becomes an error text here, before WritePicture creates the file.
      own = HostShapeFor(LastComponent(document.fullName));
    } catch (const std::exception& e) {
      error = std::string("the model could not be drawn: ") + e.what();
      return false;
    }
    shape = own.get();
  }
  const Mesh* mesh = MeshOf(shape);
  std::optional<ShapePicture> picture;
  if (mesh) {
    // Built once for the picture; Row then draws a band only when the requested row leaves the
    // current one, so both row orders work.
    picture.emplace(*mesh, width, height);
  }
  return WritePicture(
      path, format, width, height,
      [&](int y, std::uint8_t* rgb) {
        if (picture) {
          picture->Row(y, rgb);
        } else {
          DrawPictureRow(y, width, height, rgb);
        }
      },
      error);
}

}  // namespace quendal::standin
