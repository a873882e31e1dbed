// The STEP copy the stand-in host writes: a valid ISO 10303-21 exchange file with a full header
// naming the document and an empty data section (the stand-in has no geometry).
#pragma once

#include <string>

namespace quendal::standin {

// The whole file. documentName is the document's file name (UTF-8); timeStamp is written into
// FILE_NAME as given ("2024-05-01T12:00:00").
std::string StepFileText(const std::string& documentName, const std::string& timeStamp);

// A STEP string literal with its quotes: ' and \ doubled, characters outside printable ASCII as
// \X2\...\X0\ (or \X4\ beyond the 16-bit range); bytes that are not UTF-8 become U+FFFD.
std::string StepString(const std::string& utf8);

// The current UTC time in the form FILE_NAME wants.
std::string StepTimeStampNow();

}  // namespace quendal::standin
