// The settings records and their loading from Torvane.ini beside the executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "messages/result.h"
#include "platform/platform.h"

namespace quendal {

// Which documents a run exports ("Umfang").
enum class Scope {
  kDocument,  // "Dokument", also missing or empty: the active document
  kOpen,      // "Offen": every open document, in the order of the documents collection
  kAssembly,  // "Baugruppe": the active document and every document placed in it, at every level
};

// What the run does to an output file that is already there ("Auto").
enum class ExistingFilePolicy {
  kOverwrite,  // any value but 1 and 2, also one out of the 16-bit range: the host writes over it
  kReplace,    // 1: the old file is moved aside and deleted once the new one is written
  kLeaveOut,   // 2: the file is left as it is and not requested
};

// Section "Allgemein".
struct GeneralSettings {
  std::string outputFolderTemplate;  // "Ausgabe"
  ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::kOverwrite;  // "Auto"
  Scope scope = Scope::kDocument;  // "Umfang"
  std::string recordTemplate;      // "Protokoll": the record's file name; empty: no record
  bool preview = false;            // "Probelauf" = 1: name everything, write nothing
};

// Section "JPG": the settings of the picture, the only kind of output.
struct KindSettings {
  std::string nameTemplate;               // "Name"
  std::string pictureExtension = ".xxx";  // "Endung"
  double width = 8.0;                     // "Breite"
  double height = 4.5;                    // "Höhe"
  double resolution = 100.0;              // "DPI"
};

// Section "PDF": a drawing's sheet as PDF, the second kind of output. Only a file that has the
// section asks for it.
struct PdfSettings {
  std::string nameTemplate;           // "Name"
  std::string extension = ".pdf";     // "Endung"
};

// What Torvane.ini says for one run; read once, never written back.
struct Settings {
  GeneralSettings general;
  KindSettings kind;
  std::optional<PdfSettings> pdf;
};

// Reads <executable folder><separator>Torvane.ini. A missing file or key gives the defaults. A
// value that is no number, or a file that exists but cannot be read or is longer than 1 MiB, is a
// failure: the run cannot go on with such settings. The executable's folder and the number format
// are platform's.
Result<Settings> LoadSettings(Platform& platform);

}  // namespace quendal
