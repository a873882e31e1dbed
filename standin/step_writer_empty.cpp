// The STEP copy without geometry, where no modelling kernel is built in (the Windows stand-in,
// the fuzzers): the header and an empty data section.
#include "standin/step_writer.h"

namespace quendal::standin {

std::string StepFileText(const std::string& documentName, const std::string& timeStamp, const ModelShape*) {
  return StepHeaderText(documentName, timeStamp) + "DATA;\nENDSEC;\nEND-ISO-10303-21;\n";
}

}  // namespace quendal::standin
