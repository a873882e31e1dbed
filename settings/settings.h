// The settings records and their loading from Torvane.ini beside the executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messages/result.h"

namespace quendal {

// Which documents a run exports ("Umfang").
enum class Scope {
  kDocument,  // "Dokument", also missing or empty: the active document
  kOpen,      // "Offen": every open document, in the order of the documents collection
  kAssembly,  // "Baugruppe": the active document and every document placed in it, at every level
};

// Section "Allgemein".
struct GeneralSettings {
  std::string outputFolderTemplate;  // "Ausgabe"
  std::int16_t existingFilePolicy =
      0;  // "Auto": 1 delete, 2 leave out, else neither (0 when out of 16-bit range)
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

// The file itself, as a preview tells of it.
struct SettingsFile {
  bool found = true;                // false: there is none, and the defaults hold
  std::vector<std::string> unread;  // what it holds that the program never reads (a typo, as a rule)
};

// What Torvane.ini says for one run; read once, never written back.
struct Settings {
  GeneralSettings general;
  KindSettings kind;
  std::optional<PdfSettings> pdf;
  SettingsFile file;
};

// Reads <executable folder><separator>Torvane.ini. A missing file or key gives the defaults. A
// value that is no number, one that names no choice, or a file that exists but cannot be read or
// is longer than 1 MiB, is a failure: the run cannot go on with such settings.
Result<Settings> LoadSettings();

}  // namespace quendal
