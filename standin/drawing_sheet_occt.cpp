// The drawing's sheet, drawn with cairo from the views OpenCASCADE's hidden-line removal leaves
// visible: one drawing routine for the PDF page and for the picture's pixels.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <BRepAdaptor_Curve.hxx>
#include <GCPnts_QuasiUniformDeflection.hxx>
#include <HLRAlgo_Projector.hxx>
#include <HLRBRep_PolyAlgo.hxx>
#include <HLRBRep_PolyHLRToShape.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <exception>
#include <gp_Ax2.hxx>
#include <memory>
#include <vector>

#include "platform/utf8.h"
#include "standin/drawing_sheet.h"
#include "standin/paths.h"
#include "standin/scenario.h"
#include "standin/shape_occt.h"

namespace quendal::standin {
namespace {

constexpr double kPointsPerMm = 72 / 25.4;

// Line widths of the 0.5 line group: edges and the frame wide, the title block's fields thin.
constexpr double kEdgeLineMm = 0.7;
constexpr double kFrameLineMm = 1.0;
constexpr double kThinLineMm = 0.35;
// The empty band a view keeps inside its area.
constexpr double kViewPaddingMm = 9;
// The font file itself rather than a font looked up by name: the same sheet on every machine,
// whatever fonts it has configured.
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// One view's visible edges as segments x0 y0 x1 y1, already on the sheet in millimetres: sharp
// edges and outlines drawn wide, the seams where faces meet smoothly (a round's tangent edges) thin.
struct ViewLines {
  std::vector<std::array<double, 4>> wide, thin;
};

struct Sheet {
  std::array<ViewLines, kSheetViews> views;
  std::string fileName, benennung, projekt, material, scale;
};

struct Direction {
  gp_Dir toViewer, right;
};

// The viewer's side and the sheet's right for each view. Looking from the left puts the shape's
// back (+y) on the left of the view; from above, the back is at the top.
const Direction kDirections[kSheetViews] = {
    {gp_Dir(0, -1, 0), gp_Dir(1, 0, 0)},
    {gp_Dir(-1, 0, 0), gp_Dir(0, -1, 0)},
    {gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)},
    {gp_Dir(1, -1, 1), gp_Dir(1, 1, 0)},
};

// The visible edges of the shape seen from d, in the view's plane (x right, y up), in millimetres.
struct Projected {
  ViewLines lines;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

void AddEdges(const TopoDS_Shape& compound, std::vector<std::array<double, 4>>& out, Projected& p) {
  if (compound.IsNull()) return;
  for (TopExp_Explorer e(compound, TopAbs_EDGE); e.More(); e.Next()) {
    const BRepAdaptor_Curve curve(TopoDS::Edge(e.Current()));
    std::vector<gp_Pnt> points;
    if (curve.GetType() == GeomAbs_Line) {
      points = {curve.Value(curve.FirstParameter()), curve.Value(curve.LastParameter())};
    } else {
      GCPnts_QuasiUniformDeflection sampler(curve, 0.01);
      if (!sampler.IsDone()) continue;
      for (int i = 1; i <= sampler.NbPoints(); ++i) points.push_back(sampler.Value(i));
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
      out.push_back({points[i].X(), points[i].Y(), points[i + 1].X(), points[i + 1].Y()});
    }
    for (const gp_Pnt& q : points) {
      p.x0 = std::min(p.x0, q.X()), p.x1 = std::max(p.x1, q.X());
      p.y0 = std::min(p.y0, q.Y()), p.y1 = std::max(p.y1, q.Y());
    }
  }
}

Projected Project(const TopoDS_Shape& shape, const Direction& d) {
  Handle(HLRBRep_PolyAlgo) algo = new HLRBRep_PolyAlgo(shape);
  algo->Projector(HLRAlgo_Projector(gp_Ax2(gp::Origin(), d.toViewer, d.right)));
  algo->Update();
  HLRBRep_PolyHLRToShape hlr;
  hlr.Update(algo);
  Projected p;
  AddEdges(hlr.VCompound(), p.lines.wide, p);
  AddEdges(hlr.OutLineVCompound(), p.lines.wide, p);
  AddEdges(hlr.Rg1LineVCompound(), p.lines.thin, p);
  return p;
}

// Places a projected view on the sheet: its middle at the area's middle, at scale (sheet
// millimetres per model millimetre).
void Place(Projected& p, const SheetRect& area, double scale) {
  const double mx = (p.x0 + p.x1) / 2, my = (p.y0 + p.y1) / 2;
  const double ax = (area.x0 + area.x1) / 2, ay = (area.y0 + area.y1) / 2;
  for (auto* lines : {&p.lines.wide, &p.lines.thin}) {
    for (auto& s : *lines) {
      s = {ax + (s[0] - mx) * scale, ay - (s[1] - my) * scale, ax + (s[2] - mx) * scale,
           ay - (s[3] - my) * scale};
    }
  }
}

double FitScale(const Projected& p, const SheetRect& area) {
  const double w = std::max(p.x1 - p.x0, 1e-9), h = std::max(p.y1 - p.y0, 1e-9);
  return std::min((area.x1 - area.x0 - 2 * kViewPaddingMm) / w, (area.y1 - area.y0 - 2 * kViewPaddingMm) / h);
}

// A number as a scale's side is written: a decimal comma, no trailing zeros.
std::string ScaleNumber(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  std::string s = buffer;
  std::replace(s.begin(), s.end(), '.', ',');
  return s;
}

// The largest scale of the usual series (1, 1.5, 2, 2.5, 3, 4, 5 and 7.5 times a power of ten,
// enlarging or reducing) at which the views still fit, and how the title block writes it.
double NiceScale(double fit, std::string& text) {
  static const double kSteps[] = {1, 1.5, 2, 2.5, 3, 4, 5, 7.5};
  if (!(fit > 0) || !std::isfinite(fit)) fit = 1;
  if (fit >= 1) {
    double best = 1;
    for (double decade = 1; decade <= 1e6 && decade <= fit; decade *= 10) {
      for (double step : kSteps) {
        if (step * decade <= fit) best = std::max(best, step * decade);
      }
    }
    text = ScaleNumber(best) + " : 1";
    return best;
  }
  // 1 : n with the smallest n of the series that is at least 1 / fit.
  const double need = 1 / fit;
  double best = 1e300;
  for (double decade = 1; decade <= 1e7; decade *= 10) {
    for (double step : kSteps) {
      if (step * decade >= need) best = std::min(best, step * decade);
    }
  }
  text = "1 : " + ScaleNumber(best);
  return 1 / best;
}

// A property's value as the title block shows it, from the first property set that has one of
// that name; empty where none is set.
std::string PropertyText(const DocumentSpec& document, const std::string& name) {
  for (const PropertySetSpec& set : document.propertySets) {
    for (const PropertySpec& p : set.properties) {
      if (p.name != name) continue;
      switch (p.value.type) {
        case host::ValueType::kBstr:
          return p.value.text;
        case host::ValueType::kI2:
          return std::to_string(p.value.i2);
        case host::ValueType::kI4:
          return std::to_string(p.value.i4);
        case host::ValueType::kR8:
          return ScaleNumber(p.value.r8);
        default:
          return {};
      }
    }
  }
  return {};
}

// cairo draws only valid UTF-8 (an invalid text stops all further drawing): each byte that starts
// no valid sequence becomes U+FFFD, each control character a space.
std::string DrawableText(const std::string& text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    const std::size_t length = DecodeUtf8(text, i, cp);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      if (cp < 0x20 || cp == 0x7F) {
        out += ' ';
      } else {
        out.append(text, i, length);
      }
      i += length;
    }
  }
  return out;
}

std::shared_ptr<const ModelShape> ShapeOf(const DocumentSpec& document) {
  if (document.shape) return document.shape;
  return HostShapeFor(LastComponent(document.fullName));
}

// The sheet's font, loaded once and kept for the host's life; null when the file cannot be read.
cairo_font_face_t* SheetFont() {
  static cairo_font_face_t* const face = []() -> cairo_font_face_t* {
    FT_Library library = nullptr;
    FT_Face ft = nullptr;
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    if (FT_New_Face(library, kFontFile, 0, &ft) != 0) return nullptr;
    return cairo_ft_font_face_create_for_ft_face(ft, 0);
  }();
  return face;
}

// Throws std::runtime_error (or the kernel's Standard_Failure) when the views cannot be made.
Sheet MakeSheet(const DocumentSpec& document) {
  const std::shared_ptr<const ModelShape> shape = ShapeOf(document);
  Sheet sheet;
  std::array<Projected, kSheetViews> views;
  for (int v = 0; v < kSheetViews; ++v) views[v] = Project(shape->shape, kDirections[v]);
  // The three projections share one scale, so that they line up; the isometric view fills its own
  // area.
  double fit = 1e300;
  for (int v = 0; v < 3; ++v) fit = std::min(fit, FitScale(views[v], kSheetViewAreas[v]));
  const double scale = NiceScale(fit, sheet.scale);
  for (int v = 0; v < 3; ++v) Place(views[v], kSheetViewAreas[v], scale);
  const int iso = static_cast<int>(SheetView::kIsometric);
  Place(views[iso], kSheetViewAreas[iso], FitScale(views[iso], kSheetViewAreas[iso]));
  for (int v = 0; v < kSheetViews; ++v) sheet.views[v] = std::move(views[v].lines);

  sheet.fileName = DrawableText(LastComponent(document.fullName));
  sheet.benennung = DrawableText(PropertyText(document, "Benennung"));
  sheet.projekt = DrawableText(PropertyText(document, "Projekt"));
  sheet.material = DrawableText(PropertyText(document, "Material"));
  return sheet;
}

void Rectangle(cairo_t* cr, const SheetRect& r) { cairo_rectangle(cr, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0); }

void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
}

// Segments as one path, joined where one ends at the next one's start.
void StrokeSegments(cairo_t* cr, const std::vector<std::array<double, 4>>& segments, double width) {
  if (segments.empty()) return;
  double lastX = 1e300, lastY = 1e300;
  for (const auto& s : segments) {
    if (std::abs(s[0] - lastX) > 1e-6 || std::abs(s[1] - lastY) > 1e-6) cairo_move_to(cr, s[0], s[1]);
    cairo_line_to(cr, s[2], s[3]);
    lastX = s[2], lastY = s[3];
  }
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// A field of the title block: its label small at the top left, the value below it, clipped to the
// field.
void Field(cairo_t* cr, const SheetRect& r, const char* label, const std::string& value, double size) {
  cairo_save(cr);
  Rectangle(cr, r);
  cairo_clip(cr);
  cairo_set_font_size(cr, 2.2);
  cairo_move_to(cr, r.x0 + 1.5, r.y0 + 3.2);
  cairo_show_text(cr, label);
  if (!value.empty()) {
    cairo_set_font_size(cr, size);
    cairo_move_to(cr, r.x0 + 2.5, r.y1 - (r.y1 - r.y0 - 3.5 - size * 0.72) / 2);
    cairo_show_text(cr, value.c_str());
  }
  cairo_restore(cr);
}

// Draws the sheet in millimetres from its top left corner; lines are at least minLine wide (a
// pixel, in a small picture).
void DrawSheet(cairo_t* cr, const Sheet& sheet, double minLine) {
  const auto width = [&](double mm) { return std::max(mm, minLine); };
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, kSheetWidthMm, kSheetHeightMm);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // The frame, with centring marks from the sheet's edge on each side.
  const SheetRect& f = kSheetFrame;
  Rectangle(cr, f);
  const double mx = (f.x0 + f.x1) / 2, my = (f.y0 + f.y1) / 2;
  Line(cr, mx, f.y0 - 5, mx, f.y0 + 5);
  Line(cr, mx, f.y1 - 5, mx, f.y1 + 5);
  Line(cr, f.x0 - 5, my, f.x0 + 5, my);
  Line(cr, f.x1 - 5, my, f.x1 + 5, my);
  cairo_set_line_width(cr, width(kFrameLineMm));
  cairo_stroke(cr);

  for (const ViewLines& view : sheet.views) {
    StrokeSegments(cr, view.thin, width(kThinLineMm));
    StrokeSegments(cr, view.wide, width(kEdgeLineMm));
  }

  // The title block: Benennung and the scale on top, then project, material, format and sheet,
  // the file name at the bottom.
  const SheetRect& t = kSheetTitleBlock;
  const double row1 = t.y0 + 16, row2 = row1 + 12;
  const double split = t.x1 - 45, c1 = t.x0 + 50, c2 = split, c3 = split + 22;
  cairo_set_font_face(cr, SheetFont());
  Field(cr, {t.x0, t.y0, split, row1}, "Benennung", sheet.benennung, 5);
  Field(cr, {split, t.y0, t.x1, row1},
        "Ma\xC3\x9F"
        "stab",
        sheet.scale, 3.5);
  Field(cr, {t.x0, row1, c1, row2}, "Projekt", sheet.projekt, 3.5);
  Field(cr, {c1, row1, c2, row2}, "Werkstoff", sheet.material, 3.5);
  Field(cr, {c2, row1, c3, row2}, "Format", "A3", 3.5);
  Field(cr, {c3, row1, t.x1, row2}, "Blatt", "1 / 1", 3.5);
  Field(cr, {t.x0, row2, t.x1, t.y1}, "Datei", sheet.fileName, 3.5);
  for (double y : {row1, row2}) Line(cr, t.x0, y, t.x1, y);
  Line(cr, split, t.y0, split, row2);
  Line(cr, c1, row1, c1, row2);
  Line(cr, c3, row1, c3, row2);
  cairo_set_line_width(cr, width(kThinLineMm));
  cairo_stroke(cr);
  Rectangle(cr, t);
  cairo_set_line_width(cr, width(kFrameLineMm));
  cairo_stroke(cr);
}

// The sheet, or why it could not be made.
bool MakeSheetOrSay(const DocumentSpec& document, Sheet& sheet, std::string& error) {
  if (!SheetFont()) {
    error = std::string("the font ") + kFontFile + " cannot be read";
    return false;
  }
  try {
    sheet = MakeSheet(document);
    return true;
  } catch (const Standard_Failure& e) {
    error = std::string("the views could not be drawn: ") + e.GetMessageString();
  } catch (const std::exception& e) {
    error = std::string("the views could not be drawn: ") + e.what();
  }
  return false;
}

cairo_status_t WriteToFile(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                  : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool CanPrintSheets() { return true; }

bool WriteDrawingPdf(const std::filesystem::path& path, const DocumentSpec& document, std::string& error) {
  Sheet sheet;
  if (!MakeSheetOrSay(document, sheet, error)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot create the file";
    return false;
  }
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(
      WriteToFile, file, kSheetWidthMm * kPointsPerMm, kSheetHeightMm * kPointsPerMm);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, sheet.fileName.c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "cad-standin");
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kPointsPerMm, kPointsPerMm);
  DrawSheet(cr, sheet, 0);
  cairo_show_page(cr);
  const cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  const cairo_status_t written = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  const bool closed = std::fclose(file) == 0;
  if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS || !closed) {
    error = std::string("the PDF could not be written: ") +
            cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written);
    return false;
  }
  return true;
}

bool WriteDrawingPicture(const std::filesystem::path& path, PictureFormat format, int width, int height,
                         const DocumentSpec& document, std::string& error) {
  Sheet sheet;
  if (!MakeSheetOrSay(document, sheet, error)) return false;
  // The sheet fitted with a margin, landscape whatever the picture's shape.
  const double margin = 0.035 * std::min(width, height);
  const double pixelsPerMm =
      std::max(1e-6, std::min((width - 2 * margin) / kSheetWidthMm, (height - 2 * margin) / kSheetHeightMm));
  const double left = (width - kSheetWidthMm * pixelsPerMm) / 2,
               top = (height - kSheetHeightMm * pixelsPerMm) / 2;

  // Drawn in bands of about four million pixels, so that a large picture needs no more memory
  // than a middling one.
  const int bandRows = std::clamp(4'000'000 / width, 1, height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, bandRows);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    error = "no memory for the picture";
    return false;
  }
  int band = -1;
  bool drawnOk = true;
  const auto draw = [&](int b) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, kDrawingSurroundRgb[0] / 255.0, kDrawingSurroundRgb[1] / 255.0,
                         kDrawingSurroundRgb[2] / 255.0);
    cairo_paint(cr);
    cairo_translate(cr, left, top - static_cast<double>(b) * bandRows);
    cairo_scale(cr, pixelsPerMm, pixelsPerMm);
    DrawSheet(cr, sheet, 1 / pixelsPerMm);
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) drawnOk = false;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  };
  const bool written = WritePicture(
      path, format, width, height,
      [&](int y, std::uint8_t* rgb) {
        if (y / bandRows != band) {
          band = y / bandRows;
          draw(band);
        }
        const unsigned char* data = cairo_image_surface_get_data(surface);
        const auto* row = reinterpret_cast<const std::uint32_t*>(
            data + static_cast<std::size_t>(y - band * bandRows) * cairo_image_surface_get_stride(surface));
        for (int x = 0; x < width; ++x) {
          rgb[3 * x] = static_cast<std::uint8_t>(row[x] >> 16);
          rgb[3 * x + 1] = static_cast<std::uint8_t>(row[x] >> 8);
          rgb[3 * x + 2] = static_cast<std::uint8_t>(row[x]);
        }
      },
      error);
  cairo_surface_destroy(surface);
  if (written && !drawnOk) {
    error = "the sheet could not be drawn";
    return false;
  }
  return written;
}

}  // namespace quendal::standin
