// The STEP copy of the document's shape, translated with OpenCASCADE (AP214).
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Writer.hxx>
#include <Standard_Failure.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_Protocol.hxx>
#include <StepData_StepModel.hxx>
#include <StepData_StepWriter.hxx>
#include <TCollection_HAsciiString.hxx>
#include <XSControl_WorkSession.hxx>
#include <sstream>
#include <stdexcept>

#include "standin/shape_occt.h"
#include "standin/step_writer.h"

namespace quendal::standin {
namespace {

// OpenCASCADE 7.6 writes strings byte for byte, where the exchange form wants non-ASCII text
// escaped. The product therefore goes in under this name, and its literal is replaced by the
// encoded document name once the text is made.
constexpr char kProductMarker[] = "CAD-STANDIN-PRODUCT";

// The data section and the end of the file, as the translator writes them.
std::string DataText(const std::string& documentName, const ModelShape* shape) {
  QuietKernel();
  std::shared_ptr<const ModelShape> own;
  if (!shape) {
    own = HostShapeFor(documentName);
    shape = own.get();
  }
  STEPControl_Controller::Init();
  Interface_Static::SetCVal("write.step.schema", "AP214IS");
  STEPControl_Writer writer;
  if (writer.Transfer(shape->shape, STEPControl_AsIs) != IFSelect_RetDone) {
    throw std::runtime_error("the solid could not be translated");
  }
  const Handle(StepData_StepModel) model = writer.Model();
  const Handle(TCollection_HAsciiString) marker = new TCollection_HAsciiString(kProductMarker);
  for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
    const Handle(StepBasic_Product) product = Handle(StepBasic_Product)::DownCast(model->Value(i));
    if (product.IsNull()) continue;
    product->SetId(marker);
    product->SetName(marker);
  }

  const Handle(StepData_Protocol) protocol =
      Handle(StepData_Protocol)::DownCast(writer.WS()->NormAdaptor()->Protocol());
  StepData_StepWriter stepWriter(model);
  stepWriter.SendModel(protocol);
  std::ostringstream out;
  if (!stepWriter.Print(out)) throw std::runtime_error("the model could not be written");
  std::string text = out.str();

  // The header is ours, so that it reads the same with or without the kernel.
  const std::size_t data = text.find("\nDATA;");
  if (data == std::string::npos) throw std::runtime_error("the translator wrote no data section");
  text.erase(0, data + 1);
  const std::string quoted = std::string("'") + kProductMarker + "'";
  const std::string name = StepString(documentName);
  for (std::size_t at = text.find(quoted); at != std::string::npos;
       at = text.find(quoted, at + name.size())) {
    text.replace(at, quoted.size(), name);
  }
  return text;
}

}  // namespace

std::string StepFileText(const std::string& documentName, const std::string& timeStamp,
                         const ModelShape* shape) {
  try {
    return StepHeaderText(documentName, timeStamp) + DataText(documentName, shape);
  } catch (const Standard_Failure& e) {
    throw std::runtime_error(std::string("STEP copy of \"") + documentName + "\": " + e.GetMessageString());
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("STEP copy of \"") + documentName + "\": " + e.what());
  }
}

}  // namespace quendal::standin

// Read by LeakSanitizer when the host is built with it, unused otherwise. OpenCASCADE 7.6 keeps
// some of its translator's allocations for good (editors made once, directions it never frees);
// leaks whose allocation passes through its libraries are its own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libTK\n"; }
// Without the list of suppressions used at exit, which would end up in the host's standard error
// (whose lines the tests read) after every scenario that reached the kernel's readers.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
