/*
 * Builds the text of a DXF drawing in memory from a flat pattern: a header section, a layer table
 * and the entities. One DxfText collects the output in the order of the calls, so the sequence in
 * FlatPatternDxf is the structure of the file. It also hands out the handles, so table records and
 * entities draw on one counter and no two share a handle.
 */
#include "standin/dxf_writer.h"

#include <charconv>
#include <cstdint>
#include <iterator>

namespace quendal::standin {
namespace {

// A DXF file is a list of group code / value pairs, each on a line of its own.
class DxfText {
 public:
  void Pair(int code, std::string_view value) {
    out_ += std::to_string(code);
    out_ += "\r\n";
    out_ += value;
    out_ += "\r\n";
  }
  void Pair(int code, int value) { Pair(code, std::to_string(value)); }
  // Up to 12 significant digits.
  void Number(int code, double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    // A failed conversion writes an empty value, so the code still has its value line and later
    // pairs stay aligned.
    Pair(code, std::string_view(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0));
  }
  void Point(int code, double x, double y) {
    Number(code, x);
    // DXF keeps y under the x code plus 10: 10 goes with 20, 11 with 21.
    Number(code + 10, y);
  }
  // Each object's handle, a hexadecimal number of its own.
  std::string NewHandle() {
    char buffer[16];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, next_++, 16);
    // The first handle is 20, the eleventh 2a.
    return std::string(buffer, ec == std::errc() ? end : buffer);
  }
  std::string& text() { return out_; }

 private:
  std::string out_;
  std::uint32_t next_ = 0x20;
};

void Layer(DxfText& d, const char* name, int colour) {
  d.Pair(0, "LAYER");
  d.Pair(5, d.NewHandle());
  d.Pair(100, "AcDbSymbolTableRecord");
  d.Pair(100, "AcDbLayerTableRecord");
  d.Pair(2, name);
  d.Pair(70, 0);
  d.Pair(62, colour);
  d.Pair(6, "CONTINUOUS");
}

void EntityHead(DxfText& d, const char* type, const char* subclass, const char* layer) {
  d.Pair(0, type);
  d.Pair(5, d.NewHandle());
  d.Pair(100, "AcDbEntity");
  d.Pair(8, layer);
  d.Pair(100, subclass);
}

}  // namespace

std::string FlatPatternDxf(const FlatPattern* blank) {
  DxfText d;
  d.Pair(0, "SECTION");
  d.Pair(2, "HEADER");
  d.Pair(9, "$ACADVER");
  d.Pair(1, "AC1015");
  d.Pair(9, "$INSUNITS");
  d.Pair(70, 4);  // millimetres
  d.Pair(9, "$MEASUREMENT");
  d.Pair(70, 1);  // metric
  d.Pair(0, "ENDSEC");

  d.Pair(0, "SECTION");
  d.Pair(2, "TABLES");
  d.Pair(0, "TABLE");
  d.Pair(2, "LAYER");
  d.Pair(5, d.NewHandle());
  d.Pair(100, "AcDbSymbolTable");
  // The number of layer records that follow.
  d.Pair(70, 3);
  Layer(d, "0", 7);
  Layer(d, kDxfOutlineLayer, 7);
  Layer(d, kDxfBendLayer, 1);
  d.Pair(0, "ENDTAB");
  d.Pair(0, "ENDSEC");

  d.Pair(0, "SECTION");
  d.Pair(2, "ENTITIES");
  if (blank) {
    EntityHead(d, "LWPOLYLINE", "AcDbPolyline", kDxfOutlineLayer);
    // The vertex count precedes the vertices and must match the points the loop writes.
    d.Pair(90, static_cast<int>(blank->outline.size()));
    d.Pair(70, 1);  // closed
    for (const FlatPattern::Point& p : blank->outline) d.Point(10, p[0], p[1]);
    for (const FlatPattern::Hole& h : blank->holes) {
      EntityHead(d, "CIRCLE", "AcDbCircle", kDxfOutlineLayer);
      d.Point(10, h.center[0], h.center[1]);
      d.Number(30, 0);
      d.Number(40, h.radius);
    }
    for (const auto& line : blank->bends) {
      EntityHead(d, "LINE", "AcDbLine", kDxfBendLayer);
      d.Point(10, line[0][0], line[0][1]);
      d.Number(30, 0);
      d.Point(11, line[1][0], line[1][1]);
      d.Number(31, 0);
    }
  }
  d.Pair(0, "ENDSEC");
  d.Pair(0, "EOF");
  // text() gives a reference to a member, so without the move the string would be copied.
  return std::move(d.text());
}

}  // namespace quendal::standin
