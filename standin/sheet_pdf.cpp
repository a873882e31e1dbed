#include "standin/sheet_pdf.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "standin/drawing_sheet.h"
#include "standin/paths.h"
#include "standin/scenario.h"

namespace quendal::standin {
namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kFrameLineMm = 0.7, kThinLineMm = 0.35;

std::string Number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", v);
  return text;
}

// A place on the sheet, measured in millimetres from its top left corner, in PDF points from
// the page's bottom left.
std::string At(double xMm, double yMm) {
  return Number(xMm * kPointsPerMm) + " " + Number((kSheetHeightMm - yMm) * kPointsPerMm);
}

// The code points of a UTF-8 text; a byte that starts no valid sequence stands for U+FFFD.
std::vector<std::uint32_t> CodePoints(const std::string& text) {
  std::vector<std::uint32_t> out;
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    std::uint32_t cp = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      cp = cp << 6 | (byte(i + k) & 0x3F);
    }
    if (!valid) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    out.push_back(cp);
    i += length;
  }
  return out;
}

// A text string for the content stream, in the font's WinAnsi encoding: Latin-1 letters as
// they are, control characters as spaces, anything the encoding lacks as "?".
std::string ShownText(const std::string& text) {
  std::string out = "(";
  for (std::uint32_t cp : CodePoints(text)) {
    if (cp < 0x20 || cp == 0x7F) cp = ' ';
    if (cp == '(' || cp == ')' || cp == '\\') {
      out += '\\';
      out += static_cast<char>(cp);
    } else if (cp < 0x7F) {
      out += static_cast<char>(cp);
    } else if (cp >= 0xA0 && cp <= 0xFF) {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(cp));
      out += octal;
    } else {
      out += '?';
    }
  }
  return out + ")";
}

// A text string of the document information, in UTF-16 (big-endian, with its mark).
std::string InfoText(const std::string& text) {
  std::string out = "<FEFF";
  const auto unit = [&](std::uint32_t u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(u));
    out += hex;
  };
  for (std::uint32_t cp : CodePoints(text)) {
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp > 0xFFFF ? 0xFFFD : cp);
    }
  }
  return out + ">";
}

// A property's value as the title block shows it: the first property set that has it, a text
// or a whole number; empty otherwise.
std::string PropertyValue(const DocumentSpec& document, const std::string& name) {
  for (const PropertySetSpec& set : document.propertySets) {
    for (const PropertySpec& p : set.properties) {
      if (p.name != name) continue;
      if (p.value.type == host::ValueType::kBstr) return p.value.text;
      if (p.value.type == host::ValueType::kI2) return std::to_string(p.value.i2);
      if (p.value.type == host::ValueType::kI4) return std::to_string(p.value.i4);
      return {};
    }
  }
  return {};
}

class Content {
 public:
  void Line(double x0, double y0, double x1, double y1) { ops_ += At(x0, y0) + " m " + At(x1, y1) + " l\n"; }
  void Rectangle(const SheetRect& r) {
    ops_ += At(r.x0, r.y1) + " " + Number((r.x1 - r.x0) * kPointsPerMm) + " " +
            Number((r.y1 - r.y0) * kPointsPerMm) + " re\n";
  }
  void Stroke(double widthMm) { ops_ += Number(widthMm * kPointsPerMm) + " w S\n"; }
  // A field of the title block: its label small at the top left, the value below it, clipped
  // to the field.
  void Field(const SheetRect& r, const char* label, const std::string& value, double sizeMm) {
    ops_ += "q\n";
    Rectangle(r);
    ops_ += "W n\n";
    Text(r.x0 + 1.5, r.y0 + 3.2, 2.2, label);
    if (!value.empty()) Text(r.x0 + 2.5, r.y1 - (r.y1 - r.y0 - 3.5 - sizeMm * 0.72) / 2, sizeMm, value);
    ops_ += "Q\n";
  }
  const std::string& ops() const { return ops_; }

 private:
  void Text(double xMm, double yMm, double sizeMm, const std::string& text) {
    ops_ += "BT /F1 " + Number(sizeMm * kPointsPerMm) + " Tf " + At(xMm, yMm) + " Td " + ShownText(text) + " Tj ET\n";
  }
  std::string ops_;
};

std::string SheetContent(const DocumentSpec& document) {
  Content c;
  // The frame, with centring marks from the sheet's edge on each side.
  const SheetRect& f = kSheetFrame;
  c.Rectangle(f);
  const double mx = (f.x0 + f.x1) / 2, my = (f.y0 + f.y1) / 2;
  c.Line(mx, f.y0 - 5, mx, f.y0 + 5);
  c.Line(mx, f.y1 - 5, mx, f.y1 + 5);
  c.Line(f.x0 - 5, my, f.x0 + 5, my);
  c.Line(f.x1 - 5, my, f.x1 + 5, my);
  c.Stroke(kFrameLineMm);

  // The title block, laid out as on the sheet the modelling host draws.
  const SheetRect& t = kSheetTitleBlock;
  const double row1 = t.y0 + 16, row2 = row1 + 12;
  const double split = t.x1 - 45, c1 = t.x0 + 50, c2 = split, c3 = split + 22;
  c.Field({t.x0, t.y0, split, row1}, "Benennung", PropertyValue(document, "Benennung"), 5);
  c.Field({split, t.y0, t.x1, row1}, "Ma\xC3\x9Fstab", "", 3.5);
  c.Field({t.x0, row1, c1, row2}, "Projekt", PropertyValue(document, "Projekt"), 3.5);
  c.Field({c1, row1, c2, row2}, "Werkstoff", PropertyValue(document, "Material"), 3.5);
  c.Field({c2, row1, c3, row2}, "Format", "A3", 3.5);
  c.Field({c3, row1, t.x1, row2}, "Blatt", "1 / 1", 3.5);
  c.Field({t.x0, row2, t.x1, t.y1}, "Datei", LastComponent(document.fullName), 3.5);
  for (double y : {row1, row2}) c.Line(t.x0, y, t.x1, y);
  c.Line(split, t.y0, split, row2);
  c.Line(c1, row1, c1, row2);
  c.Line(c3, row1, c3, row2);
  c.Stroke(kThinLineMm);
  c.Rectangle(t);
  c.Stroke(kFrameLineMm);
  return "1 J 1 j\n" + c.ops();
}

}  // namespace

std::string SheetPdf(const DocumentSpec& document) {
  const std::string content = SheetContent(document);
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + Number(kSheetWidthMm * kPointsPerMm) + " " +
          Number(kSheetHeightMm * kPointsPerMm) + "] /Resources << /Font << /F1 4 0 R >> >> /Contents 5 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
      "<< /Title " + InfoText(LastComponent(document.fullName)) + " /Creator (cad-standin) >>",
  };
  std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    char entry[24];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    pdf += entry;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

bool WriteSheetPdf(const std::filesystem::path& path, const DocumentSpec& document, std::string& error) {
  return WriteWholeFile(path, SheetPdf(document), error);
}

}  // namespace quendal::standin
