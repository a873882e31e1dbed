// Makes the sample documents' geometry files (BREP, millimetres) with OpenCASCADE:
//
//   Halter.brep      the bracket: an angle with two ribs, holes and rounded edges
//   Abdeckung.brep   a sheet-metal cover: a hat profile 2 mm thick with bends, holes and slots
//   Baugruppe.brep   the assembly: the bracket standing in the cover (two solids)
//   Anlage.brep      the two-level assembly: Baugruppe with the bracket placed twice beside it
//                    (four solids; a screw it also places has no file, so no shape)
//
// and writes the cover's flat blank, computed from the same dimensions, into the cover's scenario
// (Abdeckung.json in the folder above).
//
//   build/bin/sample_geometry samples/Konstruktion
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Vertex.hxx>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <gp_Ax2.hxx>
#include <gp_Trsf.hxx>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

TopoDS_Shape Clean(const TopoDS_Shape& shape) {
  ShapeUpgrade_UnifySameDomain unify(shape, true, true, false);
  unify.Build();
  return unify.Shape();
}

TopoDS_Shape FuseAll(const std::vector<TopoDS_Shape>& parts) {
  TopTools_ListOfShape arguments, tools;
  arguments.Append(parts.front());
  for (std::size_t i = 1; i < parts.size(); ++i) tools.Append(parts[i]);
  BRepAlgoAPI_Fuse fuse;
  fuse.SetArguments(arguments);
  fuse.SetTools(tools);
  fuse.Build();
  if (!fuse.IsDone()) throw std::runtime_error("fuse failed");
  return Clean(fuse.Shape());
}

TopoDS_Shape CutAll(const TopoDS_Shape& body, const std::vector<TopoDS_Shape>& tools) {
  TopTools_ListOfShape arguments, cutters;
  arguments.Append(body);
  for (const TopoDS_Shape& t : tools) cutters.Append(t);
  BRepAlgoAPI_Cut cut;
  cut.SetArguments(arguments);
  cut.SetTools(cutters);
  cut.Build();
  if (!cut.IsDone()) throw std::runtime_error("cut failed");
  return Clean(cut.Shape());
}

TopoDS_Shape Box(double x0, double y0, double z0, double x1, double y1, double z1) {
  return BRepPrimAPI_MakeBox(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y1, z1)).Shape();
}

// A round bar of radius r from p along d, length long.
TopoDS_Shape Bar(gp_Pnt p, gp_Dir d, double r, double length) {
  return BRepPrimAPI_MakeCylinder(gp_Ax2(p, d), r, length).Shape();
}

// A slot with round ends through z, centred at (x, y), length along x over its centres.
std::vector<TopoDS_Shape> Slot(double x, double y, double length, double r, double z0, double z1) {
  return {Bar(gp_Pnt(x - length / 2, y, z0), gp::DZ(), r, z1 - z0),
          Bar(gp_Pnt(x + length / 2, y, z0), gp::DZ(), r, z1 - z0),
          Box(x - length / 2, y - r, z0, x + length / 2, y + r, z1)};
}

// The straight edges running from a to b (either way).
std::vector<TopoDS_Edge> EdgesBetween(const TopoDS_Shape& shape,
                                      std::initializer_list<std::pair<gp_Pnt, gp_Pnt>> ends) {
  std::vector<TopoDS_Edge> found;
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(shape, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); ++i) {
    const TopoDS_Edge& e = TopoDS::Edge(edges(i));
    const gp_Pnt p = BRep_Tool::Pnt(TopExp::FirstVertex(e)), q = BRep_Tool::Pnt(TopExp::LastVertex(e));
    for (const auto& [a, b] : ends) {
      if ((p.Distance(a) < 1e-6 && q.Distance(b) < 1e-6) || (p.Distance(b) < 1e-6 && q.Distance(a) < 1e-6)) {
        found.push_back(e);
      }
    }
  }
  return found;
}

TopoDS_Shape Round(const TopoDS_Shape& shape, double radius,
                   std::initializer_list<std::pair<gp_Pnt, gp_Pnt>> ends) {
  const std::vector<TopoDS_Edge> edges = EdgesBetween(shape, ends);
  if (edges.size() != ends.size()) throw std::runtime_error("an edge to round was not found");
  BRepFilletAPI_MakeFillet fillet(shape);
  for (const TopoDS_Edge& e : edges) fillet.Add(radius, e);
  fillet.Build();
  if (!fillet.IsDone()) throw std::runtime_error("rounding failed");
  return fillet.Shape();
}

// A triangular rib of thickness t from x, its profile (y, z) given by three corners.
TopoDS_Shape Rib(double x, double t, std::initializer_list<std::pair<double, double>> corners) {
  BRepBuilderAPI_MakePolygon polygon;
  for (const auto& [y, z] : corners) polygon.Add(gp_Pnt(x, y, z));
  polygon.Close();
  const TopoDS_Face face = BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
  return BRepPrimAPI_MakePrism(face, gp_Vec(t, 0, 0)).Shape();
}

// The bracket: a base plate 90 x 60 x 10 with an upright 10 thick and 70 high at its back, two
// ribs between them, a round inside the angle, rounded corners, and holes for screws.
TopoDS_Shape Bracket() {
  TopoDS_Shape body = FuseAll({Box(0, 0, 0, 90, 60, 10), Box(0, 50, 0, 90, 60, 70)});
  body = Round(body, 8, {{gp_Pnt(0, 50, 10), gp_Pnt(90, 50, 10)}});
  body = Round(body, 12, {{gp_Pnt(0, 50, 70), gp_Pnt(0, 60, 70)}, {gp_Pnt(90, 50, 70), gp_Pnt(90, 60, 70)}});
  body = Round(body, 10, {{gp_Pnt(0, 0, 0), gp_Pnt(0, 0, 10)}, {gp_Pnt(90, 0, 0), gp_Pnt(90, 0, 10)}});
  body = FuseAll({body, Rib(10, 8, {{51, 9}, {20, 9}, {51, 50}}), Rib(72, 8, {{51, 9}, {20, 9}, {51, 50}})});
  std::vector<TopoDS_Shape> holes = {
      Bar(gp_Pnt(32, 24, -1), gp::DZ(), 5.5, 12), Bar(gp_Pnt(58, 24, -1), gp::DZ(), 5.5, 12),
      Bar(gp_Pnt(45, 49, 40), gp::DY(), 12, 12), Bar(gp_Pnt(27, 49, 58), gp::DY(), 4, 12),
      Bar(gp_Pnt(63, 49, 58), gp::DY(), 4, 12)};
  for (TopoDS_Shape& s : Slot(45, 9, 16, 3.5, -1, 11)) holes.push_back(s);
  return CutAll(body, holes);
}

// A quarter of a bend of the sheet along x: radii r and r + t around (y, z), from direction
// start (a unit vector in the yz-plane) a quarter turn on, as y turns into z.
TopoDS_Shape Bend(double length, double y, double z, double r, double t, gp_Dir start) {
  const gp_Ax2 axis(gp_Pnt(0, y, z), gp::DX(), start);
  const TopoDS_Shape outer = BRepPrimAPI_MakeCylinder(axis, r + t, length, std::numbers::pi / 2).Shape();
  const TopoDS_Shape inner =
      BRepPrimAPI_MakeCylinder(gp_Ax2(gp_Pnt(-1, y, z), gp::DX()), r, length + 2).Shape();
  BRepAlgoAPI_Cut cut(outer, inner);
  if (!cut.IsDone()) throw std::runtime_error("bend failed");
  return cut.Shape();
}

// The cover's dimensions: sheet t thick bent at an inner radius r to a hat, L long, W wide outside
// and H high, with lips of lip outwards at the top; round holes in the web and the lips.
struct CoverSize {
  double L = 120, W = 70, H = 35, t = 2, r = 2, lip = 12;
  double webHole = 3, lipHole = 2.5;
  std::vector<double> webHolesX{12, 108}, lipHolesX{20, 60, 100};
  double webHoleFromSide = 14;
};
const CoverSize kCover;

// The cover: sheet 2 thick bent to a hat, 120 long, 70 wide outside and 35 high, with lips of 12
// outwards at the top; holes in the lips, slots and holes in the web.
TopoDS_Shape Cover() {
  const double L = kCover.L, W = kCover.W, H = kCover.H, t = kCover.t, r = kCover.r, lip = kCover.lip;
  std::vector<TopoDS_Shape> parts = {Box(0, r + t, 0, L, W - r - t, t),           // web
                                     Bend(L, r + t, r + t, r, t, -gp::DY()),      // web to the left side
                                     Box(0, 0, r + t, L, t, H - r - t),           // left side
                                     Bend(L, -r, H - r - t, r, t, gp::DY()),      // left side to its lip
                                     Box(0, -r - lip, H - t, L, -r, H),           // left lip
                                     Bend(L, W - r - t, r + t, r, t, -gp::DZ()),  // web to the right side
                                     Box(0, W - t, r + t, L, W, H - r - t),       // right side
                                     Bend(L, W + r, H - r - t, r, t, gp::DZ()),   // right side to its lip
                                     Box(0, W + r, H - t, L, W + r + lip, H)};    // right lip
  const TopoDS_Shape sheet = FuseAll(parts);
  std::vector<TopoDS_Shape> holes;
  const double fromSide = kCover.webHoleFromSide;
  for (double x : kCover.webHolesX) {
    for (double y : {fromSide, W - fromSide}) holes.push_back(Bar(gp_Pnt(x, y, -1), gp::DZ(), kCover.webHole, t + 2));
  }
  for (double x : kCover.lipHolesX) {
    holes.push_back(Bar(gp_Pnt(x, -r - lip / 2, H - t - 1), gp::DZ(), kCover.lipHole, t + 2));
    holes.push_back(Bar(gp_Pnt(x, W + r + lip / 2, H - t - 1), gp::DZ(), kCover.lipHole, t + 2));
  }
  for (double x : {42.0, 60.0, 78.0}) {
    for (TopoDS_Shape& s : Slot(x, W / 2, 30, 3, -1, t + 1)) {
      BRepBuilderAPI_Transform turn(s, [&] {
        gp_Trsf quarter;
        quarter.SetRotation(gp_Ax1(gp_Pnt(x, W / 2, 0), gp::DZ()), std::numbers::pi / 2);
        return quarter;
      }());
      holes.push_back(turn.Shape());
    }
  }
  return CutAll(sheet, holes);
}

// The bracket standing on the cover's web, in the middle.
TopoDS_Shape Assembly(const TopoDS_Shape& bracket, const TopoDS_Shape& cover) {
  gp_Trsf place;
  place.SetTranslation(gp_Vec(15, 5, 2));
  BRep_Builder builder;
  TopoDS_Compound assembly;
  builder.MakeCompound(assembly);
  builder.Add(assembly, cover);
  builder.Add(assembly, BRepBuilderAPI_Transform(bracket, place, true).Shape());
  return assembly;
}

// The sub-assembly with two more brackets in a row in front of it, as Anlage.asm places them.
TopoDS_Shape Plant(const TopoDS_Shape& assembly, const TopoDS_Shape& bracket) {
  BRep_Builder builder;
  TopoDS_Compound plant;
  builder.MakeCompound(plant);
  builder.Add(plant, assembly);
  for (const double x : {0.0, 60.0}) {
    gp_Trsf place;
    place.SetTranslation(gp_Vec(x, -80, 0));
    builder.Add(plant, BRepBuilderAPI_Transform(bracket, place, true).Shape());
  }
  return plant;
}

// The cover unbent: the profile's straight pieces as the shape has them (the lips, the sides and
// the web between the bends) laid out across the blank, each of the four 90 degree bends taking
// its bend allowance pi/2 * (r + k * t) with a K-factor of 0.33, and the length along x as it
// is. The bend lines run through the middle of each bend's zone. The web's slots are not round
// holes and stay out of the blank.
nlohmann::json CoverBlank() {
  const CoverSize& c = kCover;
  const double k = 0.33;
  const double allowance = std::numbers::pi / 2 * (c.r + k * c.t);
  const double side = c.H - 2 * (c.r + c.t), web = c.W - 2 * (c.r + c.t);
  // Across the blank, from the left lip's edge: lip, bend, side, bend, web, bend, side, bend, lip.
  const double pieces[] = {c.lip, allowance, side, allowance, web, allowance, side, allowance, c.lip};
  std::vector<double> starts;
  double y = 0;
  for (double piece : pieces) {
    starts.push_back(y);
    y += piece;
  }
  const double width = y;
  nlohmann::json blank;
  blank["holes"] = nlohmann::json::array();
  blank["bends"] = nlohmann::json::array();
  const auto round = [](double v) { return std::round(v * 1e6) / 1e6; };
  // The web starts 2 (r + t) from the outside of the side it meets.
  const double webStart = starts[4];
  for (double x : c.webHolesX) {
    for (double fromLeft : {c.webHoleFromSide, c.W - c.webHoleFromSide}) {
      blank["holes"].push_back({{"center", {x, round(webStart + fromLeft - (c.r + c.t))}}, {"radius", c.webHole}});
    }
  }
  for (double x : c.lipHolesX) {
    blank["holes"].push_back({{"center", {x, round(c.lip / 2)}}, {"radius", c.lipHole}});
    blank["holes"].push_back({{"center", {x, round(width - c.lip / 2)}}, {"radius", c.lipHole}});
  }
  for (std::size_t bend : {1u, 3u, 5u, 7u}) {
    const double at = round(starts[bend] + allowance / 2);
    blank["bends"].push_back({{0, at}, {c.L, at}});
  }
  blank["outline"] = {{0, 0}, {c.L, 0}, {c.L, round(width)}, {0, round(width)}};
  return blank;
}

// Puts the blank into the cover's document in its scenario, the rest of the file as it was read.
void WriteBlank(const std::string& scenario) {
  std::ifstream in(scenario);
  if (!in) throw std::runtime_error(scenario + ": cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  // Keys in the order the file has them.
  nlohmann::ordered_json s = nlohmann::ordered_json::parse(text.str());
  for (nlohmann::ordered_json& d : s["documents"]) {
    if (d.value("fullName", "").ends_with("/Abdeckung.psm")) d["flatPattern"] = CoverBlank();
  }
  std::ofstream out(scenario, std::ios::trunc);
  out << s.dump(2) << '\n';
  if (!out) throw std::runtime_error(scenario + ": cannot be written");
  std::printf("%s: the cover's flat blank\n", scenario.c_str());
}

void Write(const TopoDS_Shape& shape, const std::string& file) {
  if (!BRepCheck_Analyzer(shape).IsValid()) throw std::runtime_error(file + ": the shape is not valid");
  if (!BRepTools::Write(shape, file.c_str())) throw std::runtime_error(file + ": cannot be written");
  GProp_GProps volume;
  BRepGProp::VolumeProperties(shape, volume);
  int solids = 0;
  for (TopExp_Explorer e(shape, TopAbs_SOLID); e.More(); e.Next()) ++solids;
  std::printf("%s: %d solid(s), %.1f mm3\n", file.c_str(), solids, volume.Mass());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sample_geometry FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  try {
    const TopoDS_Shape bracket = Bracket(), cover = Cover();
    Write(bracket, folder + "/Halter.brep");
    Write(cover, folder + "/Abdeckung.brep");
    const TopoDS_Shape assembly = Assembly(bracket, cover);
    Write(assembly, folder + "/Baugruppe.brep");
    Write(Plant(assembly, bracket), folder + "/Anlage.brep");
    WriteBlank(folder + "/../Abdeckung.json");
  } catch (const Standard_Failure& e) {
    std::fprintf(stderr, "sample_geometry: %s\n", e.GetMessageString());
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "sample_geometry: %s\n", e.what());
    return 1;
  }
  return 0;
}
