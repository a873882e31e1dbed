// The STEP copy the stand-in host writes: an ISO 10303-21 exchange file whose header names the
// document. Its data section is a platform body: a solid standing for the document where a
// modelling kernel is at hand (step_writer_occt.cpp), else empty (step_writer_empty.cpp).
#pragma once

#include <string>

namespace quendal::standin {

class ModelShape;

// The whole file. documentName is the document's file name (UTF-8); timeStamp is written into
// FILE_NAME as given ("2024-05-01T12:00:00"); shape is the document's shape, or null for the
// host's own shape for it (HostShapeFor). Throws std::runtime_error when the kernel fails.
std::string StepFileText(const std::string& documentName, const std::string& timeStamp,
                         const ModelShape* shape = nullptr);

// From "ISO-10303-21;" to the end of the header section, with its line break.
std::string StepHeaderText(const std::string& documentName, const std::string& timeStamp);

// The solid standing for a document, in millimetres: a block from the origin, length along x,
// width along y, height along z, with a round hole through its height at the middle. The sizes
// follow from the document's file name alone, so different documents mostly differ.
struct StepBlock {
  double length, width, height, holeRadius;
};
StepBlock StepBlockFor(const std::string& documentName);

// A STEP string literal with its quotes: ' and \ doubled, characters outside printable ASCII as
// \X2\...\X0\ (or \X4\ beyond the 16-bit range); bytes that are not UTF-8 become U+FFFD.
std::string StepString(const std::string& utf8);

// The current UTC time in the form FILE_NAME wants.
std::string StepTimeStampNow();

}  // namespace quendal::standin
