// The keys that choose the files of each document and the documents of a folder: "Dateien",
// "Ansicht", the folder scope's keys of section "Allgemein", and sections "STEP" and "DXF".
#pragma once

#include "messages/result.h"
#include "settings/profile_reader.h"
#include "settings/settings.h"

namespace quendal {

// Reads those keys into settings, whose picture and PDF settings are read already; a PDF
// section's settings are kept only when the run asks for PDFs, and made from the defaults when
// "Dateien" asks for them without a section. Fails on the first value that is none of a key's
// values, in the order the keys are described.
Status ReadOutputSettings(const Profile& profile, Settings& settings);

}  // namespace quendal
