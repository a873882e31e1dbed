// The files the host writes on request: pictures of the view and STEP copies.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <STEPControl_Reader.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_StepModel.hxx>
#include <TopAbs_ShapeEnum.hxx>
#include <TopExp_Explorer.hxx>
#include <gp_Pln.hxx>
// OpenCASCADE's Handle(T) macro would rewrite ObjectModel::Handle; its template is named instead.
#undef Handle

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <functional>
#include <limits>
#include <numbers>

#include "host_process.h"
#include "standin/drawing_sheet.h"
#include "standin/paths.h"
#include "standin/picture_writer.h"
#include "standin/render.h"
#include "standin/sheet_pdf.h"
#include "standin/step_writer.h"
#include "standin_test_support.h"

namespace quendal::standin::testing {
namespace {

using nlohmann::json;

// Pixels run row by row from the top left, three bytes each in the order red, green, blue, with no
// padding between rows. The three readers below all produce this layout, so the tests compare
// pictures without knowing their format.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
  // Does no bounds check, so x and y must lie inside the picture. In a picture 80 wide, pixel (2,
  // 1) starts at byte 3 * (1 * 80 + 2) = 246. The cast makes the multiplication run in std::size_t
  // rather than int.
  const std::uint8_t* At(int x, int y) const { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
};

// Decodes by hand the one layout expected here, uncompressed 24-bit rows stored bottom up, and
// returns false for a header that says otherwise. No image library stands between the test and the
// bytes on disk.
bool ReadBmp(const std::string& path, Image& image) {
  const std::string b = ReadFile(path);
  // Assembles a little-endian number from single bytes, so the bytes 0x50 0x00 give 80. The inner
  // cast to an unsigned byte comes first because a plain char of 0x80 or more may be negative, and
  // its sign bits would spill into the higher bytes.
  auto le = [&](std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
      v |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + i])) << (8 * i);
    return v;
  };
  // The length test has to come first: the fields read after it all lie within the 54 bytes of the
  // file header (14) and the info header (40). Offset 28 holds the bits per pixel and offset 30
  // the compression, where 0 means none.
  if (b.size() < 54 || b.substr(0, 2) != "BM" || le(28, 2) != 24 || le(30, 4) != 0) return false;
  image.width = static_cast<int>(le(18, 4));
  image.height = static_cast<int>(le(22, 4));
  // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes and gives (15 +
  // 3) & ~3 = 16; a width of 61 needs 183 and gives 184.
  const std::size_t stride = (3 * static_cast<std::size_t>(image.width) + 3) & ~std::size_t{3};
  // The size recorded in the header, the real file size and the size computed from the pixel
  // offset and the rows must all agree. That rules out a truncated file as well as trailing bytes,
  // and keeps the loop below inside the string.
  if (le(2, 4) != b.size() || b.size() != le(10, 4) + stride * image.height) return false;
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    // The first row in the file is the bottom one, so row y of the picture is counted back from
    // the end.
    const std::size_t row = le(10, 4) + stride * (image.height - 1 - y);
    for (int x = 0; x < image.width; ++x) {
      // BMP stores blue, green, red; the index 2 - c turns them into red, green, blue.
      for (int c = 0; c < 3; ++c) image.rgb[3 * (y * image.width + x) + c] = b[row + 3 * x + (2 - c)];
    }
  }
  return true;
}

// Uses libpng's simplified interface, which converts whatever the file holds to the requested
// format. The picture's contents count only when this returns true, since the size is set before
// the pixels have been decoded.
bool ReadPng(const std::string& path, Image& image) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  // Has to be set between the two read calls: beginning the read fills in the file's own format,
  // and both PNG_IMAGE_SIZE and the final read go by the value found here.
  png.format = PNG_FORMAT_RGB;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  // The null arguments ask for no background colour and no colour map, and a row stride of 0 means
  // rows packed without gaps, as Image expects them.
  const bool ok = png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) != 0;
  png_image_free(&png);
  return ok;
}

// The manager must stay the first member. libjpeg hands its error callback a pointer to the
// jpeg_error_mgr alone, and the callback casts that back to the whole struct to reach the jump
// buffer.
struct JpegErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// Decodes with libjpeg, whose errors arrive through a callback that must not return; here they
// become a return value of false by way of setjmp and longjmp.
bool ReadJpeg(const std::string& path, Image& image) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return false;
  std::vector<std::uint8_t> row;
  jpeg_decompress_struct info{};
  JpegErrorJump e;
  // The error manager is attached before the decompressor is created, because creating it can
  // already report an error.
  info.err = jpeg_std_error(&e.manager);
  // libjpeg's default error_exit ends the process, which would take the whole test run with it.
  // This one jumps back into ReadJpeg instead.
  e.manager.error_exit = [](j_common_ptr i) {
    std::longjmp(reinterpret_cast<JpegErrorJump*>(i->err)->jump, 1);
  };
  // setjmp returns 0 when first called, and the decoding below goes on. After an error it returns
  // a second time with the 1 passed to longjmp, and this branch releases the decompressor and the
  // file. Zero-initialising info lets the destroy call work even if creation itself failed.
  if (setjmp(e.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Must follow the header read, which fills in default output settings, and precede the start of
  // decompression, which fixes them.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.rgb.resize(3 * static_cast<std::size_t>(image.width) * image.height);
  // Each jpeg_read_scanlines call advances output_scanline, so the loop ends by itself and the
  // same counter gives the place of the next row in the buffer.
  while (info.output_scanline < info.output_height) {
    JSAMPROW out = &image.rgb[3 * static_cast<std::size_t>(info.output_scanline) * image.width];
    jpeg_read_scanlines(&info, &out, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

// Picks the reader from the extension, by the host's own PictureFormatOf. The path must have an
// extension that function knows, since its result is dereferenced without a test.
bool ReadPicture(const std::string& path, Image& image) {
  switch (*PictureFormatOf(path)) {
    case PictureFormat::kBmp:
      return ReadBmp(path, image);
    case PictureFormat::kPng:
      return ReadPng(path, image);
    case PictureFormat::kJpeg:
      return ReadJpeg(path, image);
  }
  return false;
}

// JPEG is lossy; the others must match exactly.
void ExpectColour(const std::uint8_t* pixel, std::uint8_t r, std::uint8_t g, std::uint8_t b, int tolerance,
                  const std::string& where) {
  // Bytes are promoted for the comparison, so a tolerance of 0 demands equality.
  EXPECT_NEAR(pixel[0], r, tolerance) << where;
  EXPECT_NEAR(pixel[1], g, tolerance) << where;
  EXPECT_NEAR(pixel[2], b, tolerance) << where;
}

// What a picture shows: a shaded shape, or a drawing's sheet on its surround.
enum class PictureStyle { kShaded, kDrawing };

// The background a pixel of a picture would have where the shape does not cover it.
void BackgroundAt(const Image& image, PictureStyle style, int y, std::uint8_t rgb[3]) {
  // The shaded background depends on the row and on the picture's height, which is why callers ask
  // again for each y. A drawing's surround is one colour throughout.
  if (style == PictureStyle::kShaded) {
    ShadedBackground(y, image.height, rgb);
  } else {
    std::copy(kDrawingSurroundRgb, kDrawingSurroundRgb + 3, rgb);
  }
}

// The share of pixels that differ from the background by more than tolerance in some channel.
double ShareOffBackground(const Image& image, PictureStyle style, int tolerance) {
  // Counts a pixel once however many of its channels differ. The differences are taken as int, so
  // they may go negative before std::abs.
  std::size_t off = 0;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t b[3];
    BackgroundAt(image, style, y, b);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = image.At(x, y);
      if (std::abs(p[0] - b[0]) > tolerance || std::abs(p[1] - b[1]) > tolerance ||
          std::abs(p[2] - b[2]) > tolerance) {
        ++off;
      }
    }
  }
  // The picture must have at least one pixel; an empty one would divide zero by zero.
  return static_cast<double>(off) / (static_cast<double>(image.width) * image.height);
}

// The smallest scenario the picture and STEP tests need: one document, made active by its index 0.
// It names no geometry file, so the host shows and exports a block of its own.
json OneDocument(const std::string& fullName) {
  return {{"documents", {{{"fullName", fullName}}}}, {"active", 0}};
}

// Width and height are multiplied by the resolution to get pixels: 8.0 by 4.5 at 10.0 makes 80 by
// 45. The expected pixel counts are written out rather than computed, so the rounding is tested
// against fixed numbers.
struct PictureCase {
  std::string name;
  double width, height, resolution;
  int pixelsWide, pixelsHigh;
};

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

// Runs each case through the host's member 37 and decodes the result with the reader for its
// extension, so a file with the wrong contents for its name fails to read. Size is checked for all
// cases, colours just for the larger ones.
TEST_P(PictureTest, WritesTheFormatOfTheExtensionInTheRoundedSize) {
  const PictureCase& c = GetParam();
  TempDir dir;
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const std::string name = dir / c.name;
  // The arguments are name, width, height, style and resolution; the style is passed as a missing
  // value to reach the resolution behind it.
  Reply r = f.Call(f.ActiveView(), 37,
                   {Value::Text(name), Value::R8(c.width), Value::R8(c.height), Value::Missing(),
                    Value::R8(c.resolution)});
  ASSERT_EQ(r.error, host::kOk) << f.Diagnostics();
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{c.name});  // no temporary left behind

  Image image;
  ASSERT_TRUE(ReadPicture(name, image)) << name;
  EXPECT_EQ(image.width, c.pixelsWide);
  EXPECT_EQ(image.height, c.pixelsHigh);
  // In very small pictures the margin and the shape no longer separate, so content is checked from
  // 16 pixels a side. The 80 by 45, 32 by 32 and 61 by 17 cases qualify; 25 by 13 does not, its
  // height being too low.
  if (image.width >= 16 && image.height >= 16) {
    // The host's own block for the document, shaded on the light background, with a margin.
    const int tolerance = *PictureFormatOf(name) == PictureFormat::kJpeg ? 6 : 0;
    std::uint8_t top[3], bottom[3];
    ShadedBackground(0, image.height, top);
    ShadedBackground(image.height - 1, image.height, bottom);
    ExpectColour(image.At(0, 0), top[0], top[1], top[2], tolerance, "top left");
    ExpectColour(image.At(image.width - 1, image.height - 1), bottom[0], bottom[1], bottom[2], tolerance,
                 "bottom right");
    // For JPEG the threshold is 3 * 6 = 18, wide enough that compression noise is not counted as
    // shape; for the exact formats it is 0. The bounds catch both an empty picture and one filled
    // to the edges.
    const double share = ShareOffBackground(image, PictureStyle::kShaded, 3 * tolerance);
    EXPECT_GT(share, 0.10);
    EXPECT_LT(share, 0.90);
  }
}

// The cases mix upper and lower case extensions, a BMP width that needs row padding (61), the
// smallest size that still rounds up to a pixel (0.005 * 100 = 0.5, so 1) and the longest side
// accepted, 10000, in either direction.
INSTANTIATE_TEST_SUITE_P(Formats, PictureTest,
                         ::testing::Values(PictureCase{"Halter_par.jpg", 8.0, 4.5, 10.0, 80, 45},
                                           PictureCase{"Halter.JPEG", 2.0, 2.0, 16.0, 32, 32},
                                           // Halves round away from zero: 12.5 -> 13, 4.5 -> 5.
                                           PictureCase{"Halter.png", 2.5, 1.25, 10.0, 25, 13},
                                           PictureCase{"H.Bmp", 3.0, 3.0, 1.5, 5, 5},
                                           PictureCase{"Breit.bmp", 61.0, 17.0, 1.0, 61, 17},
                                           PictureCase{"Punkt.png", 0.005, 0.005, 100.0, 1, 1},
                                           PictureCase{"Grenze.png", 100.0, 0.01, 100.0, 10000, 1},
                                           PictureCase{"Hoch.jpg", 0.01, 100.0, 100.0, 1, 10000}),
                         [](const auto& info) {
                           // GoogleTest accepts just letters, digits and underscores in a
                           // parameterised test's name, so "Halter.png" becomes "Halter_png". The
                           // names must also stay distinct after the replacement.
                           std::string n = info.param.name;
                           for (char& ch : n) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return n;
                         });

// Sends each refused request to the same view and looks at the folders once, after the last: a
// file left by any case would show up there. A failure therefore says that something was written,
// not which case wrote it.
TEST(PictureFailureTest, WritesNothingWhenRefused) {
  TempDir dir;
  fs::create_directory(dir.path() / "sub");
  // An ordinary file, used below where a path needs a folder.
  WriteFile(dir.path() / "Datei", "x");
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string what, name;
    double width, height, resolution;
  };
  const std::vector<Case> cases = {
      {"another extension", dir / "sub/Bild.gif", 1, 1, 10},
      {"no extension", dir / "sub/Bild", 1, 1, 10},
      {"extension only in the folder", dir / "sub/Bild.jpg/x", 1, 1, 10},
      {"missing folder", dir / "fehlt/Bild.jpg", 1, 1, 10},
      {"folder is a file", dir / "Datei/Bild.jpg", 1, 1, 10},
      {"under one pixel wide", dir / "sub/Bild.jpg", 0.004, 1, 100},
      {"under one pixel high", dir / "sub/Bild.jpg", 1, 0.0049, 100},
      {"negative", dir / "sub/Bild.jpg", -1, 1, 100},
      {"zero resolution", dir / "sub/Bild.png", 1, 1, 0},
      {"over 10000 wide", dir / "sub/Bild.png", 100.01, 1, 100},
      {"over 10000 high", dir / "sub/Bild.bmp", 1, 10001, 1},
      {"not a number", dir / "sub/Bild.png", nan, 1, 10},
      {"infinite", dir / "sub/Bild.png", 1, 1, std::numeric_limits<double>::infinity()},
      // What a file system call would see ends at the NUL: victim.txt, or the folder sub.
      {"a NUL before a picture extension", dir / "sub/victim.txt" + std::string("\0.jpg", 5), 1, 1, 10},
      {"a NUL after a picture name", dir / "sub/Bild.jpg" + std::string("\0", 1), 1, 1, 10},
      {"a NUL after the folder", dir / "sub" + std::string("\0/Bild.jpg", 10), 1, 1, 10},
  };
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const ObjectId view = f.ActiveView();
  for (const Case& c : cases) {
    Reply r = f.Call(view, 37,
                     {Value::Text(c.name), Value::R8(c.width), Value::R8(c.height), Value::Missing(),
                      Value::R8(c.resolution)});
    EXPECT_EQ(r.Returned(), host::kException) << c.what;
  }
  // Just the two entries the test made itself may be there, and the folder "sub", where most cases
  // point, must still be empty.
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"Datei", "sub"}));
  EXPECT_TRUE(Listing(dir.path() / "sub").empty());
  EXPECT_NE(
      f.Diagnostics().find("view 37: the folder of \"" + (dir / "fehlt/Bild.jpg") + "\" does not exist"),
      std::string::npos)
      << f.Diagnostics();
}

// A file name as long as the file system allows is written, as on a real machine; one byte more
// is refused by the file system, and nothing is left behind either way.
TEST(LongNameTest, NamesUpToTheFileSystemsLimitAreWritten) {
  TempDir dir;
  // The limit belongs to the file system holding the folder, so it is asked for at run time.
  // pathconf returns -1 when there is no limit or on an error, and the assertion then stops the
  // test before a length is computed from it.
  const long limit = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(limit, 8);
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const ObjectId view = f.ActiveView(), doc = f.ActiveDocument();
  struct Case {
    std::string extension;
    long length;  // of the whole file name
    HResult error;
  };
  for (const Case& c :
       {Case{".jpg", limit, host::kOk}, Case{".stp", limit, host::kOk},
        Case{".jpg", limit + 1, host::kException}, Case{".stp", limit + 1, host::kException}}) {
    // Fills the name with the letter L up to the wanted length, extension included. With a limit
    // of 255, the accepted ".jpg" case is 251 letters and four bytes of extension. The letters are
    // ASCII, so characters and bytes agree.
    const std::string file =
        std::string(static_cast<std::size_t>(c.length) - c.extension.size(), 'L') + c.extension;
    SCOPED_TRACE(c.extension + ", " + std::to_string(c.length) + " bytes");
    const Reply r =
        c.extension == ".jpg"
            ? f.Call(view, 37,
                     {Value::Text(dir / file), Value::R8(1), Value::R8(1), Value::Missing(), Value::R8(10)})
            : f.Call(doc, 35, {Value::Text(dir / file)});
    EXPECT_EQ(r.Returned(), c.error) << f.Diagnostics();
    EXPECT_EQ(Listing(dir.path()),
              c.error == host::kOk ? std::vector<std::string>{file} : std::vector<std::string>{});
    // Clears the folder so that the next case's listing can expect exactly one file or none. The
    // overload with an error code is needed because the overlong names fail here as well, and the
    // plain one would throw.
    std::error_code ec;
    fs::remove(dir / file, ec);
  }
}

// Every parameter after the file name may be left off, as the type library declares them: a
// size left off is the window's (800 x 600 pixels at a resolution of 1), and a style given has
// no effect.
TEST(PictureTest, ParametersAfterTheNameMayBeLeftOffAndTheStyleHasNoEffect) {
  TempDir dir;
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const ObjectId view = f.ActiveView();
  struct Case {
    const char* what;
    std::vector<Value> after;
    int width, height;
  };
  // The first case multiplies 2 by 3 with a resolution of 2 to 4 by 6 pixels. In the second the
  // resolution is left off and counts as 1, giving 2 by 3.
  const Case cases[] = {
      {"a style given", {Value::R8(2), Value::R8(3), Value::I4(7), Value::R8(2)}, 4, 6},
      {"a style and the resolution left off", {Value::R8(2), Value::R8(3)}, 2, 3},
      {"only the name", {}, 800, 600},
  };
  for (const Case& c : cases) {
    const std::string name = dir / (std::string(c.what) + ".png");
    std::vector<Value> args{Value::Text(name)};
    // Arguments are left off by making the list shorter, unlike Value::Missing(), which keeps a
    // place in it. Both ways of omitting a parameter are thus covered by the tests in this group.
    args.insert(args.end(), c.after.begin(), c.after.end());
    EXPECT_EQ(f.Call(view, 37, args).error, host::kOk) << c.what;
    Image image;
    ASSERT_TRUE(ReadPng(name, image)) << c.what;
    EXPECT_EQ(image.width, c.width) << c.what;
    EXPECT_EQ(image.height, c.height) << c.what;
  }
}

// Calls twice on one existing file. A width of 0.001 at resolution 1 rounds to no pixel and is
// refused with the old contents intact; the valid call then replaces them. The order matters,
// since "old" has to be there for the first check.
TEST(PictureFailureTest, ReplacesAnExistingFileOnlyWhenWritten) {
  TempDir dir;
  const std::string name = dir / "Bild.png";
  WriteFile(name, "old");
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const ObjectId view = f.ActiveView();
  EXPECT_EQ(
      f.Call(view, 37, {Value::Text(name), Value::R8(0.001), Value::R8(1), Value::Missing(), Value::R8(1)})
          .Returned(),
      host::kException);
  EXPECT_EQ(ReadFile(name), "old");
  EXPECT_EQ(
      f.Call(view, 37, {Value::Text(name), Value::R8(2), Value::R8(3), Value::Missing(), Value::R8(1)}).error,
      host::kOk);
  Image image;
  ASSERT_TRUE(ReadPng(name, image));
  EXPECT_EQ(image.width, 2);
  EXPECT_EQ(image.height, 3);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Bild.png"});
}

// A folder already has the target's name, so the request is valid in every respect but cannot be
// completed. The folder has to survive and no partly written file may stay beside it.
TEST(PictureFailureTest, ATargetThatIsAFolderStaysAndNothingIsLeft) {
  TempDir dir;
  fs::create_directory(dir.path() / "Bild.bmp");
  ModelFixture f(OneDocument("/abs/Halter.par"));
  EXPECT_EQ(
      f.Call(f.ActiveView(), 37,
             {Value::Text(dir / "Bild.bmp"), Value::R8(2), Value::R8(2), Value::Missing(), Value::R8(1)})
          .Returned(),
      host::kException);
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Bild.bmp"});
  EXPECT_TRUE(fs::is_directory(dir.path() / "Bild.bmp"));
}

// Compares the start of the file with a complete expected header. This works because the fixture's
// time stamp is a constant, which also lets two copies of the same document be compared byte for
// byte.
TEST(StepTest, WritesAnExchangeFileNamingTheDocument) {
  TempDir dir;
  ModelFixture f(OneDocument("/abs/Konstruktion/Halter.par"));
  const ObjectId doc = f.ActiveDocument();
  const std::string name = dir / "Halter_par_P-17.stp";
  // Contents from before the call, so the header check below also proves that an existing file is
  // replaced and not appended to.
  WriteFile(name, "old");
  ASSERT_EQ(f.Call(doc, 35, {Value::Text(name)}).error, host::kOk);
  const std::string text = ReadFile(name);
  const std::string header =
      "ISO-10303-21;\n"
      "HEADER;\n"
      "FILE_DESCRIPTION(('STEP copy of Halter.par'),'2;1');\n"
      "FILE_NAME('Halter.par','2024-05-01T12:00:00',(''),(''),'cad-standin','cad-standin','');\n"
      "FILE_SCHEMA(('AUTOMOTIVE_DESIGN'));\n"
      "ENDSEC;\n"
      "DATA;\n";
  EXPECT_EQ(text.substr(0, header.size()), header);
  const std::string end = "ENDSEC;\nEND-ISO-10303-21;\n";
  // Guards the subtraction in the next line, which would wrap around for a file shorter than the
  // ending.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  EXPECT_EQ(text.find("HEADER;", header.size()), std::string::npos) << "a second header";

  EXPECT_EQ(f.Call(doc, 35, {Value::Text(dir / "Kopie.STEP")}).error, host::kOk);
  EXPECT_EQ(ReadFile(dir / "Kopie.STEP"), text);  // the same document, the same file
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"Halter_par_P-17.stp", "Kopie.STEP"}));
}

// Count and total volume together are what the STEP tests compare, since a shape's internal
// structure may change on its way through a STEP file.
struct Solids {
  int count = 0;
  double volume = 0;
};
// The solids of a shape and their volume.
Solids SolidsOf(const TopoDS_Shape& shape) {
  Solids s;
  // The explorer visits each place a solid occupies in the shape, so a part placed twice in an
  // assembly counts twice and adds its volume twice.
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) {
    ++s.count;
    GProp_GProps properties;
    BRepGProp::VolumeProperties(e.Current(), properties);
    // Mass() is the volume here: VolumeProperties works with a density of 1.
    s.volume += properties.Mass();
  }
  return s;
}

// Filled by ReadStep; products keeps the order of the entities in the file and may hold the same
// name several times.
struct StepRead {
  Solids solids;
  std::vector<std::string> products;
};

// Reads a STEP file as another CAD system would: the products named, the solids transferred.
bool ReadStep(const std::string& path, StepRead& read) {
  STEPControl_Reader reader;
  // Any other status, such as an unreadable file, counts as a failure. Reading parses the
  // entities; geometry is built later, by the transfer.
  if (reader.ReadFile(path.c_str()) != IFSelect_RetDone) return false;
  const opencascade::handle<StepData_StepModel> model = reader.StepModel();
  // OpenCASCADE numbers entities from 1. DownCast gives a null handle for an entity of another
  // type, so the test for null picks out the products.
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const auto product = opencascade::handle<StepBasic_Product>::DownCast(model->Value(i));
    if (!product.IsNull()) read.products.push_back(product->Name()->ToCString());
  }
  // The transfer builds the shapes and returns how many roots succeeded. It has to run before
  // OneShape(), which combines what was transferred into one shape.
  if (reader.TransferRoots() == 0) return false;
  read.solids = SolidsOf(reader.OneShape());
  return true;
}

// GoogleTest finds PrintTo through the type and prints the document's full name in a failure
// message instead of the struct's raw bytes.
struct StepModelCase {
  std::string fullName, product;
  friend void PrintTo(const StepModelCase& c, std::ostream* os) { *os << c.fullName; }
};

class StepModelTest : public ::testing::TestWithParam<StepModelCase> {};

// Checks the copy twice: as text, for its character set and its product entry, and as geometry,
// read back by OpenCASCADE and measured against the block that belongs to the document's name.
TEST_P(StepModelTest, HoldsOneSolidOfTheDocumentsBlockUnderItsName) {
  const StepModelCase& c = GetParam();
  TempDir dir;
  ModelFixture f(OneDocument(c.fullName));
  const std::string name = dir / "Kopie.stp";
  ASSERT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(name)}).error, host::kOk) << f.Diagnostics();
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"Kopie.stp"});  // no temporary left behind
  const std::string text = ReadFile(name);
  // The bytes are read as unsigned so that one above 0x7E compares as a large value and not a
  // negative one. Names with umlauts pass because the writer encodes them in ASCII.
  for (unsigned char ch : text) {
    ASSERT_TRUE(ch == '\n' || (ch >= 0x20 && ch <= 0x7E)) << "byte " << int{ch} << " in the file";
  }
  // The product's identifier and its name are both the document's name, hence the same encoded
  // string twice.
  EXPECT_NE(text.find("PRODUCT(" + StepString(c.product) + "," + StepString(c.product) + ","),
            std::string::npos)
      << text;

  StepRead read;
  ASSERT_TRUE(ReadStep(name, read)) << text;
  EXPECT_EQ(read.products, std::vector<std::string>{c.product});
  EXPECT_EQ(read.solids.count, 1);
  // The expected volume is the box less a round hole running through its full height. The hole is
  // a true cylinder in the model, so a relative difference of one millionth is enough.
  const StepBlock b = StepBlockFor(c.product);
  const double expected =
      b.length * b.width * b.height - std::numbers::pi * b.holeRadius * b.holeRadius * b.height;
  EXPECT_GT(read.solids.volume, 0);
  EXPECT_NEAR(read.solids.volume, expected, expected * 1e-6);
}

// The product is the last component of the full name, with both slashes and backslashes as
// separators. The apostrophe and umlaut cases also exercise the encoding on the way out and
// OpenCASCADE's decoding on the way back.
INSTANTIATE_TEST_SUITE_P(Documents, StepModelTest,
                         ::testing::Values(StepModelCase{"/abs/Konstruktion/Halter.par", "Halter.par"},
                                           StepModelCase{"C:\\Teile\\Baugruppe.asm", "Baugruppe.asm"},
                                           StepModelCase{"/abs/O'Brien\\Teil.psm", "Teil.psm"},
                                           StepModelCase{"/abs/O'Brien.par", "O'Brien.par"},
                                           StepModelCase{"/abs/Prüfteil Größe 2.par",
                                                         "Prüfteil Größe 2.par"}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// Compares each name with all those before it, so every pair is covered once. Names that differ
// only in case need different blocks, and the empty name gets a valid one too.
TEST(StepTest, DocumentsGetBlocksOfTheirOwn) {
  const std::vector<std::string> names = {"Halter.par",    "Halter2.par",  "halter.par",
                                          "Baugruppe.asm", "Prüfteil.par", ""};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const StepBlock a = StepBlockFor(names[i]);
    EXPECT_GE(a.length, 40) << names[i];
    EXPECT_GE(a.width, 20) << names[i];
    EXPECT_GE(a.height, 5) << names[i];
    EXPECT_GT(a.holeRadius, 0) << names[i];
    // The hole's diameter is at most half the shorter side, which leaves material around it. A
    // block 40 by 20 allows a radius of up to 5.
    EXPECT_LE(2 * a.holeRadius, std::min(a.length, a.width) / 2) << names[i];
    for (std::size_t j = 0; j < i; ++j) {
      const StepBlock b = StepBlockFor(names[j]);
      EXPECT_FALSE(a.length == b.length && a.width == b.width && a.height == b.height &&
                   a.holeRadius == b.holeRadius)
          << names[i] << " and " << names[j];
    }
  }
}

TEST(StepTest, RefusesOtherFormatsAndMissingFolders) {
  TempDir dir;
  ModelFixture f(OneDocument("/abs/Halter.par"));
  const ObjectId doc = f.ActiveDocument();
  // The names holding a NUL are built with an explicit length, because a std::string made from a
  // plain literal would end at that character and the case would test an ordinary name.
  for (const std::string& name :
       {dir / "Kopie.x_t", dir / "Kopie.jt", dir / "Kopie", dir / "Kopie.stp.bak", dir / "fehlt/Kopie.stp",
        dir / "fehlt/Kopie.igs", dir / "fehlt/Kopie.stl",
        dir / "victim.txt" + std::string("\0.stp", 5), dir / "Kopie.stp" + std::string("\0", 1)}) {
    EXPECT_EQ(f.Call(doc, 35, {Value::Text(name)}).Returned(), host::kException) << name;
  }
  EXPECT_TRUE(Listing(dir.path()).empty());
  EXPECT_NE(f.Diagnostics().find("document 35: the file name holds a NUL character"), std::string::npos);
}

TEST(StepTest, StringsAreEncodedForTheExchangeFile) {
  EXPECT_EQ(StepString("Halter.par"), "'Halter.par'");
  EXPECT_EQ(StepString("O'Brien\\Teil"), "'O''Brien\\\\Teil'");
  EXPECT_EQ(StepString("Prüfteil.par"), "'Pr\\X2\\00FC\\X0\\fteil.par'");
  EXPECT_EQ(StepString("äö"), "'\\X2\\00E400F6\\X0\\'");
  // The literal is split because a hexadecimal escape takes every hex digit that follows, and the
  // letter b would become part of \x80.
  EXPECT_EQ(StepString("a\xF0\x9F\x98\x80"
                       "b"),
            "'a\\X4\\0001F600\\X0\\b'");
  // A change from four to eight digits ends the run and opens another, so the two forms never mix
  // inside one.
  EXPECT_EQ(StepString("ä\xF0\x9F\x98\x80"), "'\\X2\\00E4\\X0\\\\X4\\0001F600\\X0\\'");
  // Bytes that are not valid UTF-8, whether in the middle or cut off at the end, become the
  // replacement character U+FFFD and the text around them is kept.
  EXPECT_EQ(StepString("a\xFF"
                       "b\xC3"),
            "'a\\X2\\FFFD\\X0\\b\\X2\\FFFD\\X0\\'");
  EXPECT_EQ(StepString("\xC0\x80"), "'\\X2\\FFFDFFFD\\X0\\'");  // overlong NUL
  EXPECT_EQ(StepString("tab\there"), "'tab\\X2\\0009\\X0\\here'");
}

// Looks at the form alone, since the value is the current time: 19 characters with two dashes, a T
// and two colons, and no zone or fraction behind.
TEST(StepTest, TimeStampHasTheIsoForm) {
  const std::string stamp = StepTimeStampNow();
  ASSERT_EQ(stamp.size(), 19u) << stamp;
  for (std::size_t i : {4u, 7u}) EXPECT_EQ(stamp[i], '-');
  EXPECT_EQ(stamp[10], 'T');
  for (std::size_t i : {13u, 16u}) EXPECT_EQ(stamp[i], ':');
}

// The samples as the demo uses them: a scenario from samples/ with its geometry files, copied into
// a folder of their own (the scenario names them relative to itself).
const fs::path kSamples = fs::path(__FILE__).parent_path().parent_path().parent_path() / "samples";

// Gives a test its own copy of a sample scenario and its geometry, so that files written by the
// host never land in the samples folder. The scenario is handed out by reference for the test to
// move into its fixture, after which it should not be read again here.
class SampleFolder {
 public:
  explicit SampleFolder(const std::string& scenario) {
    fs::create_directory(dir_.path() / "Konstruktion");
    for (const auto& entry : fs::directory_iterator(kSamples / "Konstruktion")) {
      fs::copy_file(entry.path(), dir_.path() / "Konstruktion" / entry.path().filename());
    }
    std::string text = ReadFile(kSamples / scenario);
    // Puts the copy's own folder wherever the scenario has the six-character placeholder. The
    // search repeats until none is left, and this must happen before the file is loaded below.
    for (std::size_t at; (at = text.find("@DEMO@")) != std::string::npos;)
      text.replace(at, 6, dir_.path().string());
    WriteFile(dir_ / scenario, text);
    std::string error;
    // An EXPECT and not an ASSERT: the latter returns from the function on failure, which a
    // constructor does not allow.
    EXPECT_TRUE(LoadScenario(dir_ / scenario, scenario_, error)) << error;
  }
  const TempDir& dir() const { return dir_; }
  Scenario& scenario() { return scenario_; }

  // The picture of the active document's view, as a PNG read back.
  Image Picture(ModelFixture& f, const std::string& name, double width = 8, double height = 4.5) {
    // The resolution is fixed at 100, so the default 8 by 4.5 becomes 800 by 450 pixels. Failures
    // are recorded but do not stop the caller, which then receives an empty picture; tests that
    // index into it assert its size first.
    const std::string file = dir_ / name;
    const Reply r =
        f.Call(f.ActiveView(), 37,
               {Value::Text(file), Value::R8(width), Value::R8(height), Value::Missing(), Value::R8(100)});
    EXPECT_EQ(r.error, host::kOk) << f.Diagnostics();
    Image image;
    EXPECT_TRUE(ReadPng(file, image)) << file;
    return image;
  }

 private:
  TempDir dir_;
  Scenario scenario_;
};

// The geometry file is named here a second time, next to the scenario that refers to it, so that
// the test can read the original independently of the host.
struct SampleCase {
  std::string scenario, geometry;
  PictureStyle style;
  int solids;  // in the STEP copy; 0: the document has none
  friend void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.scenario; }
};

class SampleTest : public ::testing::TestWithParam<SampleCase> {};

// Follows one sample through both exports. The picture is judged by how much of it is covered and
// by the margin; the STEP copy by comparing its solids with those of the geometry file.
TEST_P(SampleTest, PictureShowsTheShapeAndTheStepCopyHoldsIt) {
  const SampleCase& c = GetParam();
  SampleFolder sample(c.scenario);
  ASSERT_TRUE(sample.scenario().active);
  // The name is copied out before the scenario is moved into the fixture in the next statement.
  const std::string document =
      LastComponent(sample.scenario().documents.at(*sample.scenario().active).fullName);
  ModelFixture f(std::move(sample.scenario()));

  // 800 x 450 as the demo asks; the shape (or the sheet) fills the picture within a margin.
  const Image image = sample.Picture(f, "Bild.png");
  ASSERT_EQ(image.width, 800);
  ASSERT_EQ(image.height, 450);
  const double share = ShareOffBackground(image, c.style, 2);
  EXPECT_GT(share, 0.10);
  EXPECT_LT(share, 0.90);
  // The bounds start inside out, left at the far right and right at -1, so the first pixel off the
  // background sets all four. The comparison is exact because PNG loses nothing.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t b[3];
    BackgroundAt(image, c.style, y, b);
    for (int x = 0; x < image.width; ++x) {
      if (!std::equal(b, b + 3, image.At(x, y))) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
        bottom = std::max(bottom, y);
      }
    }
  }
  // At least one row or column of pure background has to remain on each side, so nothing is cut
  // off at the edge.
  EXPECT_GT(left, 0);
  EXPECT_GT(top, 0);
  EXPECT_LT(right, image.width - 1);
  EXPECT_LT(bottom, image.height - 1);
  // One direction must be nearly filled, 383 of 450 rows or 680 of 800 columns. The other may be
  // shorter, because the shape keeps its proportions.
  EXPECT_TRUE(bottom - top + 1 >= 0.85 * image.height || right - left + 1 >= 0.85 * image.width)
      << left << "," << top << " - " << right << "," << bottom;

  // The STEP copy reads back into the geometry file's solids; a drawing has none.
  const std::string step = sample.dir() / "Kopie.stp";
  // For a drawing the refusal is the expected result, and nothing further can be compared.
  if (c.solids == 0) {
    EXPECT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(step)}).Returned(), host::kException);
    EXPECT_FALSE(fs::exists(step));
    return;
  }
  ASSERT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(step)}).error, host::kOk) << f.Diagnostics();
  StepRead read;
  ASSERT_TRUE(ReadStep(step, read));
  // An assembly's parts are products of their own; each carries the document's name.
  ASSERT_FALSE(read.products.empty());
  for (const std::string& product : read.products) EXPECT_EQ(product, document);
  TopoDS_Shape original;
  BRep_Builder builder;
  // Reads the file in the samples folder, not the copy the host worked with, so the comparison has
  // an independent source.
  ASSERT_TRUE(BRepTools::Read(original, (kSamples / "Konstruktion" / c.geometry).c_str(), builder));
  const Solids expected = SolidsOf(original);
  EXPECT_EQ(expected.count, c.solids);
  EXPECT_EQ(read.solids.count, expected.count);
  // The bound is a thousandth of the volume, looser than for the generated blocks, whose volume is
  // known from a formula.
  EXPECT_NEAR(read.solids.volume, expected.volume, expected.volume * 1e-3);
}

// The test names are the scenario names up to the dot with hyphens removed, so
// "Halter-Zeichnung.json" runs as HalterZeichnung. Offen.json has several documents, but just its
// active one is looked at.
INSTANTIATE_TEST_SUITE_P(
    Samples, SampleTest,
    ::testing::Values(SampleCase{"Halter.json", "Halter.brep", PictureStyle::kShaded, 1},
                      SampleCase{"Abdeckung.json", "Abdeckung.brep", PictureStyle::kShaded, 1},
                      SampleCase{"Baugruppe.json", "Baugruppe.brep", PictureStyle::kShaded, 2},
                      SampleCase{"Halter-Zeichnung.json", "Halter.brep", PictureStyle::kDrawing, 0},
                      SampleCase{"Anlage.json", "Anlage.brep", PictureStyle::kShaded, 4},
                      SampleCase{"Offen.json", "Halter.brep", PictureStyle::kShaded, 1}),
    [](const auto& info) {
      std::string n = info.param.scenario.substr(0, info.param.scenario.find('.'));
      n.erase(std::remove(n.begin(), n.end(), '-'), n.end());
      return n;
    });

// The two-level assembly as a batch walks it: the top's occurrences, the sub-assembly opened by
// the name listed and asked for its own, the part placed twice, and the one whose file is missing.
TEST(SampleTest, TheTwoLevelAssemblyWalksDownToEveryFile) {
  // Walks the assembly depth first, using the calls a client has, and records each name with an
  // indentation for its depth. The complete list is compared at the end, so order, nesting and
  // repeats are all checked.
  SampleFolder sample("Anlage.json");
  const std::string folder = sample.dir() / "Konstruktion";
  ModelFixture f(std::move(sample.scenario()));
  const ObjectId app = f.Connect();
  const ObjectId documents = f.GetObject(app, 21);
  // Turns a member's name into the number the later calls need. The number is looked up on the
  // object at hand and not reused between objects.
  const auto lookUp = [&](ObjectId object, const char* name) {
    const Reply r = f.model().LookUp(object, name);
    EXPECT_EQ(r.error, host::kOk) << name;
    return r.value.i4;
  };
  std::vector<std::string> walked, missing;
  // A std::function, since a plain lambda cannot refer to itself by name and the walk has to call
  // itself for sub-assemblies.
  std::function<void(ObjectId, int)> walk = [&](ObjectId document, int depth) {
    const std::string name = f.Get(document, 18).value.text;
    walked.push_back(std::string(depth * 2, ' ') + name);
    const Reply occurrencesId = f.model().LookUp(document, "Occurrences");
    // A part does not know the name "Occurrences" at all, and that is how the walk recognises the
    // end of a branch.
    if (occurrencesId.error == host::kUnknownName) return;
    const ObjectId occurrences = f.GetObject(document, occurrencesId.value.i4);
    const std::int32_t count = f.Get(occurrences, lookUp(occurrences, "Count")).value.i4;
    // The collection counts from 1, and its member 0 takes the index and returns the item.
    for (std::int32_t i = 1; i <= count; ++i) {
      const ObjectId o = f.GetObject(occurrences, 0, {Value::I4(i)});
      const std::string file = f.Get(o, lookUp(o, "OccurrenceFileName")).value.text;
      walked.push_back(std::string(depth * 2 + 2, ' ') + f.Get(o, lookUp(o, "Name")).value.text);
      // Opens by the file name the occurrence reports. A file that is missing gives an error,
      // which is noted before the walk goes on with the next occurrence. A document that is
      // already open is returned and not added again: Halter.par is opened three times, yet the
      // final count is 4.
      const Reply opened = f.Call(documents, 6, {Value::Text(file)});
      if (opened.error != host::kOk) {
        missing.push_back(file);
        continue;
      }
      // Two levels deeper, because the occurrence's own line sits between: "Anlage.asm" has no
      // indentation, "Baugruppe.asm:1" two spaces and the document "Baugruppe.asm" four.
      walk(opened.value.object, depth + 2);
    }
  };
  walk(f.GetObject(app, 2), 0);
  EXPECT_EQ(walked, (std::vector<std::string>{
                        "Anlage.asm", "  Baugruppe.asm:1", "    Baugruppe.asm", "      Abdeckung.psm:1",
                        "        Abdeckung.psm", "      Halter.par:1", "        Halter.par", "  Halter.par:1",
                        "    Halter.par", "  Halter.par:2", "    Halter.par", "  Schraube M8.par:1"}));
  EXPECT_EQ(missing, std::vector<std::string>{folder + "/Normteile/Schraube M8.par"});
  // Every document the walk opened is in the collection, after the one that was open.
  EXPECT_EQ(f.Get(documents, lookUp(documents, "Count")).value, Value::I4(4));
  // Documents are listed in the order the walk opened them, not in the order of their indices: the
  // sub-assembly leads to the cover before the bracket.
  EXPECT_EQ(f.model().OpenDocuments(), (std::vector<std::size_t>{0, 1, 3, 2}));
}

// Goes through the collection by index and reads each document's name and folder. The third,
// Teil1.par, was never saved, so its folder is an empty string and it is left out of the check for
// files on disk.
TEST(SampleTest, FourOpenDocumentsOneNeverSaved) {
  SampleFolder sample("Offen.json");
  ModelFixture f(std::move(sample.scenario()));
  const ObjectId documents = f.GetObject(f.Connect(), 21);
  const Reply countId = f.model().LookUp(documents, "Count");
  ASSERT_EQ(f.Get(documents, countId.value.i4).value, Value::I4(4));
  std::vector<std::string> names, folders;
  for (std::int32_t i = 1; i <= 4; ++i) {
    const ObjectId d = f.GetObject(documents, 0, {Value::I4(i)});
    names.push_back(f.Get(d, 18).value.text);
    folders.push_back(f.Get(d, 23).value.text);
  }
  const std::string folder = sample.dir() / "Konstruktion";
  EXPECT_EQ(names, (std::vector<std::string>{"Halter.par", "Abdeckung.psm", "Teil1.par", "Halter.dft"}));
  EXPECT_EQ(folders, (std::vector<std::string>{folder, folder, "", folder}));
  for (const char* file : {"Halter.par", "Abdeckung.psm", "Halter.dft"}) {
    EXPECT_TRUE(fs::exists(sample.dir().path() / "Konstruktion" / file)) << file;
  }
}

// Two hosts draw two different parts, and the first draws its part again. Equal bytes show that a
// picture depends on the scenario alone; the count of differing pixels shows that it depends on
// the shape.
TEST(SampleTest, PicturesTellTheDocumentsApartAndRepeatThemselves) {
  SampleFolder bracket("Halter.json"), cover("Abdeckung.json");
  ModelFixture a(std::move(bracket.scenario())), b(std::move(cover.scenario()));
  const Image one = bracket.Picture(a, "Halter.png"), other = cover.Picture(b, "Abdeckung.png");
  EXPECT_TRUE(bracket.Picture(a, "Nochmal.png").rgb == one.rgb);  // the same scenario, the same pixels
  ASSERT_EQ(one.rgb.size(), other.rgb.size());
  std::size_t differing = 0;
  // Advances by whole pixels, and a pixel counts once when any of its channels differs. Of the 800
  // * 450 = 360000 pixels, more than 72000 must differ.
  for (std::size_t i = 0; i < one.rgb.size(); i += 3) {
    differing += !std::equal(&one.rgb[i], &one.rgb[i] + 3, &other.rgb[i]);
  }
  EXPECT_GT(differing, one.rgb.size() / 3 / 5);  // a fifth of the pixels at least
}

// A reader nobody here wrote: one of poppler's tools, its standard output and exit status.
struct ToolRun {
  // Stays at -1 when the shell cannot be started, so a test for 0 covers that failure as well as a
  // tool that exits with an error.
  int status = -1;
  std::string out;
};

// Reads the output to its end before closing. pclose then waits for the tool and returns its wait
// status, which is 0 just for a normal exit with code 0.
ToolRun RunTool(const std::string& command) {
  ToolRun run;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.out.append(buffer, n);
    run.status = pclose(pipe);
  }
  return run;
}

// Single quotes keep the shell from splitting or expanding a path that contains spaces. The path
// itself must not contain a single quote.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// The value of a "Key: value" line of pdfinfo's report.
std::string InfoLine(const std::string& report, const std::string& key) {
  // The line break in front anchors the key to the start of a line. The report's first line has
  // none before it, so a caller who wants that line puts one in front of the report.
  const std::size_t at = report.find("\n" + key + ":");
  if (at == std::string::npos) return {};
  // Skips the line break, the key and the colon, then the spaces pdfinfo uses to align its values.
  // The value runs to the end of the line.
  std::size_t from = report.find_first_not_of(' ', at + key.size() + 2);
  return report.substr(from, report.find('\n', from) - from);
}

// Renders pdf's first page at 50 dpi to the PNG file page + ".png" and reads it into image.
::testing::AssertionResult RenderAt50Dpi(const std::string& pdf, const std::string& page, Image& image) {
  // With -singlefile pdftoppm adds ".png" to the given name and no page number, so the result has
  // a name known in advance.
  if (RunTool("pdftoppm -r 50 -png -singlefile " + Quoted(pdf) + " " + Quoted(page)).status != 0)
    return ::testing::AssertionFailure() << "pdftoppm cannot render " << pdf;
  if (!ReadPng(page + ".png", image)) return ::testing::AssertionFailure() << "no picture in " << page << ".png";
  return ::testing::AssertionSuccess();
}

// A pixel whose channels add up to less than half their range.
bool IsDark(const Image& image, int x, int y) {
  // The limit is 384, half of 3 * 256. Lines softened by antialiasing count while they are darker
  // than mid grey.
  const std::uint8_t* p = image.At(x, y);
  return p[0] + p[1] + p[2] < 3 * 128;
}

// A drawing of the sample bracket, in a folder whose name and the drawing's own carry umlauts.
class DrawingFolder {
 public:
  // The type can be changed so that the same folder and properties also serve for documents that
  // are not drawings.
  explicit DrawingFolder(std::int32_t type = kDrawingDocumentType) {
    document_ = dir_ / "Zeichnungen für Wälzlager/Lagerböcke.dft";
    // Creates the folder of the drawing but not the drawing file: the document exists just as an
    // entry in the scenario, and its shape comes from the bracket's geometry file.
    fs::create_directories(fs::path(document_).parent_path());
    const json scenario = {{"documents",
                            {{{"fullName", document_},
                              {"type", type},
                              {"geometry", (kSamples / "Konstruktion/Halter.brep").string()},
                              {"propertySets",
                               {{{"name", "Custom"},
                                 {"properties",
                                  {{{"name", "Benennung"}, {"value", "Lagerbock für Wälzlager"}},
                                   {{"name", "Projekt"}, {"value", "P-17"}},
                                   {{"name", "Material"}, {"value", "S235JR"}}}}}}}}}},
                           {"active", 0}};
    WriteFile(dir_ / "scenario.json", scenario.dump());
    std::string error;
    EXPECT_TRUE(LoadScenario(dir_ / "scenario.json", scenario_, error)) << error;
  }
  const TempDir& dir() const { return dir_; }
  Scenario& scenario() { return scenario_; }

 private:
  TempDir dir_;
  std::string document_;
  Scenario scenario_;
};

// The writer of the host without a drawing library (the Windows stand-in): one A3 landscape
// page that a reader nobody here wrote reads, with the frame, the title block's texts in the
// font's Latin-1 letters (a letter beyond them a "?"), and the file name as its title.
TEST(DrawingPdfTest, TheOwnWritersSheetIsReadByPoppler) {
  DrawingFolder folder;
  // A copy, because the properties are changed below and the folder's scenario should stay as
  // loaded.
  DocumentSpec document = folder.scenario().documents.at(0);
  // Replaces the first property, "Benennung", by appending a new one and erasing the old. The new
  // text has parentheses and a backslash, which have a meaning inside PDF strings, a letter within
  // Latin-1 and one beyond it.
  document.propertySets.at(0).properties.push_back({"Benennung", Value::Text("Lager (groß) \\ Ω")});
  document.propertySets.at(0).properties.erase(document.propertySets.at(0).properties.begin());
  const std::string pdf = folder.dir() / "Eigen.pdf";
  std::string error;
  // Calls the writer directly and not through a host, so this sheet is tested whichever writer the
  // host itself uses.
  ASSERT_TRUE(WriteSheetPdf(pdf, document, error)) << error;

  const ToolRun info = RunTool("pdfinfo " + Quoted(pdf) + " 2>&1");
  ASSERT_EQ(info.status, 0) << info.out;
  EXPECT_EQ(info.out.find("Syntax"), std::string::npos) << info.out;  // no repairs needed
  EXPECT_EQ(InfoLine(info.out, "Pages"), "1");
  // A3 is 420 by 297 mm; 420 / 25.4 * 72 = 1190.55 points and 297 / 25.4 * 72 = 841.89.
  EXPECT_EQ(InfoLine(info.out, "Page size"), "1190.55 x 841.89 pts (A3)");
  EXPECT_EQ(InfoLine("\n" + info.out, "Title"), "Lagerböcke.dft");  // the report's first line
  EXPECT_EQ(InfoLine(info.out, "Creator"), "cad-standin");

  const ToolRun text = RunTool("pdftotext -enc UTF-8 " + Quoted(pdf) + " -");
  ASSERT_EQ(text.status, 0);
  // Holds labels as well as values. The property called "Material" appears on the sheet under the
  // label "Werkstoff", and the omega as a question mark.
  for (const char* expected : {"Benennung", "Lager (groß) \\ ?", "Maßstab", "Projekt", "P-17", "Werkstoff", "S235JR",
                               "Format", "A3", "Blatt", "Datei", "Lagerböcke.dft"}) {
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << " not in:\n" << text.out;
  }

  // The frame's lines are drawn: dark pixels along its left edge at 50 dpi, none outside it.
  const std::string page = folder.dir() / "Seite";
  Image image;
  ASSERT_TRUE(RenderAt50Dpi(pdf, page, image));
  // 420 mm at 50 dpi are 826.8 pixels, rounded up to 827. The positions below rely on this scale.
  ASSERT_EQ(image.width, 827);
  const auto dark = [&](int x, int y) { return IsDark(image, x, y); };
  // The left frame line lies 20 mm from the edge, at 20 / 25.4 * 50 = 39.4, so pixel 39. A
  // neighbour on either side is accepted because the line may fall between two pixels; eight
  // pixels further out, about 4 mm, the paper must be blank.
  const int frameX = static_cast<int>(std::lround(20 / 25.4 * 50)), y = image.height / 4;
  EXPECT_TRUE(dark(frameX, y) || dark(frameX - 1, y) || dark(frameX + 1, y));
  EXPECT_FALSE(dark(frameX - 8, y));
}

// Prints through the host's member 35, the same one that writes STEP copies; the extension decides
// which of them is made. The sheet is then judged by poppler's tools, first its text and then its
// rendered picture.
TEST(DrawingPdfTest, TheSheetIsOneA3LandscapePageWithItsTextsAndFourViews) {
  DrawingFolder folder;
  ModelFixture f(std::move(folder.scenario()));
  const std::string pdf = folder.dir() / "Blatt.pdf";
  ASSERT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(pdf)}).error, host::kOk) << f.Diagnostics();
  EXPECT_EQ(Listing(folder.dir().path()),
            (std::vector<std::string>{"Blatt.pdf", "Zeichnungen für Wälzlager", "scenario.json"}));

  const ToolRun info = RunTool("pdfinfo " + Quoted(pdf));
  ASSERT_EQ(info.status, 0) << "pdfinfo cannot read " << pdf;
  EXPECT_EQ(InfoLine(info.out, "Pages"), "1");
  EXPECT_EQ(InfoLine(info.out, "Page size"), "1190.55 x 841.89 pts (A3)");

  const ToolRun text = RunTool("pdftotext -enc UTF-8 " + Quoted(pdf) + " -");
  ASSERT_EQ(text.status, 0);
  // The scale is written in the German manner, with a decimal comma.
  for (const char* expected :
       {"Lagerböcke.dft", "Lagerbock für Wälzlager", "P-17", "S235JR", "Maßstab", "1,5 : 1"}) {
    EXPECT_NE(text.out.find(expected), std::string::npos) << expected << " not in:\n" << text.out;
  }

  // Rendered at 50 dpi. In each view's area (short of the frame's lines and the title block), the
  // view fills much of the area, and within the box its lines span they are dark on a share of
  // the pixels: drawn as lines, neither a filled shape nor a few strokes.
  const std::string page = folder.dir() / "Seite";
  Image image;
  ASSERT_TRUE(RenderAt50Dpi(pdf, page, image));
  ASSERT_EQ(image.width, 827);
  ASSERT_EQ(image.height, 585);
  const auto dark = [&](int x, int y) { return IsDark(image, x, y); };
  // The names serve the failure messages and must follow the order of kSheetViewAreas, since both
  // are indexed by v.
  const char* names[kSheetViews] = {"front", "left", "top", "isometric"};
  for (int v = 0; v < kSheetViews; ++v) {
    const SheetRect& a = kSheetViewAreas[v];
    // Converts a position in millimetres to pixels as a fraction of the sheet and rounds down: 20
    // of 420 mm in 827 pixels is 39.
    const auto px = [&](double mm, double sheet, int pixels) {
      return static_cast<int>(mm / sheet * pixels);
    };
    // Stays 3 mm, almost six pixels, inside the area on each side, so that the frame's own lines
    // are not taken for part of the view.
    const int x0 = px(a.x0 + 3, kSheetWidthMm, image.width), x1 = px(a.x1 - 3, kSheetWidthMm, image.width);
    const int y0 = px(a.y0 + 3, kSheetHeightMm, image.height),
              y1 = px(a.y1 - 3, kSheetHeightMm, image.height);
    // Starts inside out, as for the samples above, so an area without a dark pixel leaves left
    // greater than right.
    int left = x1, right = x0 - 1, top = y1, bottom = y0 - 1;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (dark(x, y))
          left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
          bottom = std::max(bottom, y);
      }
    }
    // Has to stop the test here: the box of an empty view has no size, and the share below divides
    // by it.
    ASSERT_LE(left, right) << names[v] << ": nothing drawn";
    // Filling 60 percent in one direction is enough, because a view keeps its proportions and
    // rarely matches those of its area.
    EXPECT_TRUE(right - left + 1 >= 0.6 * (x1 - x0) || bottom - top + 1 >= 0.6 * (y1 - y0))
        << names[v] << ": " << left << "," << top << " - " << right << "," << bottom;
    std::size_t count = 0;
    for (int y = top; y <= bottom; ++y) {
      for (int x = left; x <= right; ++x) count += dark(x, y);
    }
    const double share = static_cast<double>(count) / ((right - left + 1) * (bottom - top + 1));
    // Counted within the view's own box, so a small view is not favoured by the blank paper around
    // it. Under 2 percent would be a few strokes, over 40 percent a filled shape.
    EXPECT_GT(share, 0.02) << names[v];
    EXPECT_LT(share, 0.40) << names[v];
  }
}

// Pairs each kind of document with the export it does not have. The extensions occur in both cases
// of letters, so the refusal must come from the kind of document and not from an unknown
// extension.
TEST(DrawingPdfTest, OnlyADrawingPrintsAndADrawingHasNoStepCopy) {
  struct Case {
    std::int32_t type;
    std::string file, why;
  };
  const std::vector<Case> cases = {
      {1, "Teil.pdf", "only a drawing has a sheet to print as PDF"},
      {3, "Baugruppe.PDF", "only a drawing has a sheet to print as PDF"},
      {kDrawingDocumentType, "Kopie.stp", "a drawing has no model of its own to copy"},
      {kDrawingDocumentType, "Kopie.STEP", "a drawing has no model of its own to copy"},
  };
  for (const Case& c : cases) {
    // A fresh folder and host for each case, which is what allows the diagnostics to be compared
    // as a whole below.
    DrawingFolder folder(c.type);
    ModelFixture f(std::move(folder.scenario()));
    const std::string name = folder.dir() / c.file;
    EXPECT_EQ(f.Call(f.ActiveDocument(), 35, {Value::Text(name)}).Returned(), host::kException) << c.file;
    // Compares the complete output, so a second message or a different wording fails the test too.
    EXPECT_EQ(f.Diagnostics(), "cad-standin: document 35: \"" + name + "\": " + c.why + "\n");
    EXPECT_EQ(Listing(folder.dir().path()),
              (std::vector<std::string>{"Zeichnungen für Wälzlager", "scenario.json"}));
  }
}

TEST(GeometryTest, ABadGeometryFileIsARefusedScenario) {
  struct Case {
    std::string geometry, content, problem;
  };
  // A face alone: geometry, but no solid.
  TempDir faces;
  // A square of 10 by 10 written by OpenCASCADE itself, so the file is readable and the missing
  // solid is the one reason left to refuse it.
  const std::string face = faces / "Flaeche.brep";
  ASSERT_TRUE(
      BRepTools::Write(BRepBuilderAPI_MakeFace(gp_Pln(gp::XOY()), 0, 10, 0, 10).Face(), face.c_str()));
  // The cases follow the checks a geometry file can fail: being there, being readable as BREP or
  // STEP, having a known extension and holding a solid.
  const std::vector<Case> cases = {
      {"Teile/Fehlt.brep", "", "does not exist"},
      {"Teile/Kaputt.brep", "DBRep_DrawableShape\nkein Inhalt\n", "is not a readable BREP file"},
      {"Teile/Kaputt.stp", "ISO-10303-21;\nHEADER;\nENDSEC;\n", "is not a readable STEP file"},
      {"Teile/Netz.stl", "solid x\nendsolid x\n", "is neither a BREP (.brep) nor a STEP (.stp, .step) file"},
      {"Teile/Flaeche.brep", ReadFile(face), "holds no solid"},
  };
  for (const Case& c : cases) {
    // The geometry belongs to the second document, so the index in the expected message,
    // documents[1], shows that the right entry is blamed. The path is relative and must be
    // reported resolved against the scenario's folder.
    const json scenario = {
        {"documents",
         {{{"fullName", "/abs/Halter.par"}}, {{"fullName", "/abs/Teil.par"}, {"geometry", c.geometry}}}}};
    HostFiles files(scenario);
    fs::create_directory(files.dir().path() / "Teile");
    // Empty content stands for a file that is not created at all, as the first case needs.
    if (!c.content.empty()) WriteFile(files.dir() / c.geometry, c.content);
    // Runs a host process to its end, because a bad scenario is reported at the start: exit status
    // 1, one line on standard error and nothing on standard output.
    Finished f = RunToEnd(files.Args(), files.runtime());
    EXPECT_EQ(f.status, 1) << c.geometry;
    EXPECT_EQ(f.err, "cad-standin: " + files.scenarioPath() +
                         ": documents[1].geometry: " + (files.dir() / c.geometry) + ": " + c.problem + "\n");
    EXPECT_EQ(f.out, "");
  }
}

}  // namespace
}  // namespace quendal::standin::testing
