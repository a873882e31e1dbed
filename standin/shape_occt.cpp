// Shapes modelled, read and triangulated with OpenCASCADE.
#include "standin/shape_occt.h"

#include <fcntl.h>
#include <unistd.h>

#include <BRepAdaptor_Surface.hxx>
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepBndLib.hxx>
#include <BRepLProp_SLProps.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <Bnd_Box.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Message.hxx>
#include <Message_Messenger.hxx>
#include <Message_Printer.hxx>
#include <Poly_Triangulation.hxx>
#include <STEPControl_Reader.hxx>
#include <Standard_Failure.hxx>
#include <TopExp_Explorer.hxx>
#include <TopLoc_Location.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Face.hxx>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gp_Ax2.hxx>
#include <iostream>
#include <stdexcept>

#include "standin/paths.h"
#include "standin/step_writer.h"

namespace quendal::standin {

// Raises the threshold of every printer on the kernel's default messenger to failures, so lesser
// messages are dropped. The work sits in the initialiser of a static local, which runs once
// however often this is called; a printer added after the first call keeps its own level.
void QuietKernel() {
  static const bool quiet = [] {
    for (Message_SequenceOfPrinters::Iterator it(Message::DefaultMessenger()->Printers()); it.More();
         it.Next()) {
      it.Value()->SetTraceLevel(Message_Fail);
    }
    return true;
  }();
  (void)quiet;
}

namespace {

// The readers also write their complaints straight to standard output, which belongs to the host
// ("ready"); while one runs, standard output goes nowhere.
class StdoutSilenced {
 public:
  StdoutSilenced() {
    // Text already buffered belongs to the real output, so both buffers are emptied before the
    // descriptor changes.
    std::fflush(stdout);
    std::cout.flush();
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Redirects only when the old output could be saved, since the destructor would otherwise have
    // nothing to restore. The descriptor is shared by the whole process, so other threads' output
    // is lost meanwhile too.
    if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
    if (null >= 0) close(null);
  }
  ~StdoutSilenced() {
    // What the reader left in the buffers must go out while the descriptor still points to
    // /dev/null; flushed after the restore, it would reach the host's output.
    std::fflush(stdout);
    std::cout.flush();
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
  }
  StdoutSilenced(const StdoutSilenced&) = delete;
  StdoutSilenced& operator=(const StdoutSilenced&) = delete;

 private:
  int saved_ = -1;
};

// A subshape used in several places is counted once for each place.
int CountOf(const TopoDS_Shape& shape, TopAbs_ShapeEnum kind) {
  int n = 0;
  for (TopExp_Explorer e(shape, kind); e.More(); e.Next()) ++n;
  return n;
}

// Fine enough for smooth shading at the largest pictures: a chord strays from the surface by at
// most a two-thousandth of the shape's diagonal, and turns by at most about ten degrees.
bool Triangulate(const TopoDS_Shape& shape, Mesh& mesh, std::string& error) {
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  // An empty box has no extent to derive the tolerance from.
  if (box.IsVoid()) {
    error = "holds no geometry";
    return false;
  }
  const double diagonal = std::sqrt(box.SquareExtent());
  // The first tolerance is an absolute length: a diagonal of 200 gives 0.1, and the floor keeps it
  // positive for tiny shapes. The second is an angle in radians.
  BRepMesh_IncrementalMesh mesher(shape, std::max(diagonal * 5e-4, 1e-6), false, 0.18, false);
  if (!mesher.IsDone()) {
    error = "cannot be triangulated";
    return false;
  }

  // Faces solid by solid, so that each face knows its solid (an assembly's parts get colours of
  // their own); faces outside any solid come last, with the first solid's colour.
  std::vector<std::pair<TopoDS_Face, std::uint8_t>> faces;
  // Eight bits wide, so numbering starts again at 0 after 256 solids.
  std::uint8_t body = 0;
  for (TopExp_Explorer s(shape, TopAbs_SOLID); s.More(); s.Next(), ++body) {
    for (TopExp_Explorer e(s.Current(), TopAbs_FACE); e.More(); e.Next()) {
      faces.emplace_back(TopoDS::Face(e.Current()), body);
    }
  }
  // The third argument skips faces inside a solid, which the loop above has already taken.
  for (TopExp_Explorer e(shape, TopAbs_FACE, TopAbs_SOLID); e.More(); e.Next()) {
    faces.emplace_back(TopoDS::Face(e.Current()), 0);
  }
  std::uint32_t faceNumber = 0;
  // Face numbers start at 1, so entry 0 is a filler and bodies can be indexed by face number. With
  // two solids of six faces each, bodies gets 13 entries and bodies[7] is 1.
  mesh.bodies.assign(1, 0);
  for (const auto& [face, solid] : faces) {
    ++faceNumber;
    mesh.bodies.push_back(solid);
    TopLoc_Location location;
    const Handle(Poly_Triangulation) tri = BRep_Tool::Triangulation(face, location);
    // The face has its number and its bodies entry by now, so skipping it leaves later numbers in
    // step.
    if (tri.IsNull() || tri->NbTriangles() == 0) continue;
    const gp_Trsf place = location.Transformation();
    const bool reversed = face.Orientation() == TopAbs_REVERSED;
    // Nodes are numbered from 1 within each face but from 0 in the mesh: after a first face of 4
    // nodes, node 1 of the next becomes index 4. Faces share no nodes, so each keeps its own
    // normals along a common edge.
    const auto base = static_cast<std::uint32_t>(mesh.NodeCount());
    const int nodes = tri->NbNodes();

    // Normals from the triangles, as a fall-back where the surface has none (a cone's tip).
    std::vector<gp_Vec> fromTriangles(static_cast<std::size_t>(nodes), gp_Vec(0, 0, 0));
    for (int i = 1; i <= tri->NbTriangles(); ++i) {
      int n[3];
      tri->Triangle(i).Get(n[0], n[1], n[2]);
      // Swapping two corners turns the winding, and with it the computed normal, to suit the
      // reversed face.
      if (reversed) std::swap(n[1], n[2]);
      const gp_Pnt a = tri->Node(n[0]), b = tri->Node(n[1]), c = tri->Node(n[2]);
      const gp_Vec normal = gp_Vec(a, b).Crossed(gp_Vec(a, c));
      // The cross product's length is twice the triangle's area, so larger triangles weigh more in
      // the sum.
      for (int k : n) fromTriangles[k - 1] += normal;
      for (int k : n) mesh.triangles.push_back(base + static_cast<std::uint32_t>(k - 1));
      mesh.faces.push_back(faceNumber);
    }
    BRepAdaptor_Surface surface(face, false);
    BRepLProp_SLProps props(surface, 1, 1e-7);
    for (int i = 1; i <= nodes; ++i) {
      gp_Vec normal = fromTriangles[i - 1];
      if (tri->HasUVNodes()) {
        const gp_Pnt2d uv = tri->UVNode(i);
        props.SetParameters(uv.X(), uv.Y());
        if (props.IsNormalDefined()) {
          normal = gp_Vec(props.Normal());
          // The surface's normal ignores the face's orientation; the fall-back already took it
          // from the swapped corners.
          if (reversed) normal.Reverse();
        }
      }
      normal.Transform(place);
      // A vanishing normal stays as it is, because normalizing a zero vector raises an exception.
      if (normal.Magnitude() > 1e-12) normal.Normalize();
      const gp_Pnt p = tri->Node(i).Transformed(place);
      for (double v : {p.X(), p.Y(), p.Z()}) mesh.points.push_back(static_cast<float>(v));
      for (double v : {normal.X(), normal.Y(), normal.Z()}) mesh.normals.push_back(static_cast<float>(v));
    }
  }
  if (mesh.TriangleCount() == 0) {
    error = "holds no faces to draw";
    return false;
  }
  return true;
}

// Takes over the shape and returns it with its mesh, or null with error set. Loose faces without a
// solid are refused before any meshing.
std::shared_ptr<const ModelShape> Finish(TopoDS_Shape shape, std::string& error) {
  if (CountOf(shape, TopAbs_SOLID) == 0) {
    error = "holds no solid";
    return nullptr;
  }
  auto model = std::make_shared<ModelShape>();
  model->shape = std::move(shape);
  if (!Triangulate(model->shape, model->mesh, error)) return nullptr;
  return model;
}

}  // namespace

std::shared_ptr<const ModelShape> ReadShapeFile(const std::string& file, std::string& error) {
  QuietKernel();
  error = GeometryFileProblem(file);
  if (!error.empty()) return nullptr;
  try {
    TopoDS_Shape shape;
    // Lives until the try block ends, so it also covers Finish, and output is back before the
    // handler runs.
    const StdoutSilenced quiet;
    if (LowerExtension(file) == ".brep") {
      BRep_Builder builder;
      if (!BRepTools::Read(shape, file.c_str(), builder) || shape.IsNull()) {
        error = "is not a readable BREP file";
        return nullptr;
      }
    } else {
      STEPControl_Reader reader;
      if (reader.ReadFile(file.c_str()) != IFSelect_RetDone) {
        error = "is not a readable STEP file";
        return nullptr;
      }
      if (reader.TransferRoots() == 0 || reader.OneShape().IsNull()) {
        error = "holds no shape";
        return nullptr;
      }
      // Several transferred roots come back as one compound.
      shape = reader.OneShape();
    }
    return Finish(std::move(shape), error);
  } catch (const Standard_Failure& e) {
    error = std::string("cannot be read: ") + e.GetMessageString();
    return nullptr;
  }
}

std::shared_ptr<const ModelShape> HostShapeFor(const std::string& documentName) {
  const StepBlock b = StepBlockFor(documentName);
  std::string error;
  try {
    // One corner is at the origin; a height of 20 puts the hole's cylinder from -1 to 21.
    BRepPrimAPI_MakeBox box(b.length, b.width, b.height);
    // Longer than the block is high, so that no face of the hole lies in one of the block's.
    BRepPrimAPI_MakeCylinder hole(gp_Ax2(gp_Pnt(b.length / 2, b.width / 2, -1), gp::DZ()), b.holeRadius,
                                  b.height + 2);
    BRepAlgoAPI_Cut cut(box.Shape(), hole.Shape());
    if (!cut.IsDone()) throw std::runtime_error("the hole could not be cut");
    auto shape = Finish(cut.Shape(), error);
    // Finish words its errors to follow a subject, as in "the block holds no solid". This
    // exception is no Standard_Failure, so it passes the handler below unchanged.
    if (!shape) throw std::runtime_error("the block " + error);
    return shape;
  } catch (const Standard_Failure& e) {
    throw std::runtime_error(std::string("the block could not be made: ") + e.GetMessageString());
  }
}

// The pointer leads into the shape itself and is valid only while the shape is held.
const Mesh* MeshOf(const ModelShape* shape) { return shape ? &shape->mesh : nullptr; }

}  // namespace quendal::standin
