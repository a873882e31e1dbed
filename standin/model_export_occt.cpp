// IGES and STL copies of the document's shape, with OpenCASCADE's IGES writer (solids as BREP
// entities, millimetres) and its STL writer (binary) over the shape's mesh.
#include <BRepMesh_IncrementalMesh.hxx>
#include <Bnd_Box.hxx>
#include <BRepBndLib.hxx>
#include <IGESControl_Controller.hxx>
#include <IGESControl_Writer.hxx>
#include <Interface_Static.hxx>
#include <Standard_Failure.hxx>
#include <StlAPI_Writer.hxx>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>

#include "standin/model_export.h"
#include "standin/shape_occt.h"

namespace quendal::standin {
namespace {

bool WriteIges(const TopoDS_Shape& shape, const std::filesystem::path& file, std::string& error) {
  IGESControl_Controller::Init();
  // 1: solids as manifold solid BREP objects (type 186), so that a reader gets the solid back.
  IGESControl_Writer writer("MM", 1);
  if (!writer.AddShape(shape)) {
    error = "the shape could not be translated to IGES";
    return false;
  }
  writer.ComputeModel();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  if (!out || !writer.Write(out) || !(out.flush())) {
    error = "write failed";
    return false;
  }
  return true;
}

bool WriteStl(const TopoDS_Shape& shape, const std::filesystem::path& file, std::string& error) {
  // The shape read from its file is meshed already; the host's own block is meshed here.
  Bnd_Box box;
  BRepBndLib::Add(shape, box);
  const double diagonal = box.IsVoid() ? 1.0 : std::sqrt(box.SquareExtent());
  BRepMesh_IncrementalMesh mesh(shape, std::max(diagonal * 5e-4, 1e-6), false, 0.18, false);
  StlAPI_Writer writer;
  writer.ASCIIMode() = Standard_False;
  if (!writer.Write(shape, file.string().c_str())) {
    error = "the mesh could not be written as STL";
    return false;
  }
  return true;
}

}  // namespace

bool CanWriteModel(ModelFormat) { return true; }

bool WriteModelFile(ModelFormat format, const std::filesystem::path& file, const std::string& documentName,
                    const ModelShape* shape, std::string& error) {
  try {
    QuietKernel();
    std::shared_ptr<const ModelShape> own;
    if (!shape) {
      own = HostShapeFor(documentName);
      shape = own.get();
    }
    if (!shape) {
      error = "no shape";
      return false;
    }
    return format == ModelFormat::kIges ? WriteIges(shape->shape, file, error) : WriteStl(shape->shape, file, error);
  } catch (const Standard_Failure& e) {
    error = std::string("the kernel failed: ") + e.GetMessageString();
  } catch (const std::exception& e) {
    error = std::string("the kernel failed: ") + e.what();
  } catch (...) {
    error = "the kernel failed";
  }
  return false;
}

}  // namespace quendal::standin
