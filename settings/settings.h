// The settings records and their loading from Torvane.ini beside the executable.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "messages/result.h"
#include "platform/platform.h"
#include "settings/output_kinds.h"

namespace quendal {

// Which documents a run exports ("Umfang").
enum class Scope {
  kDocument,  // "Dokument", also missing or empty: the active document
  kOpen,      // "Offen": every open document, in the order of the documents collection
  kAssembly,  // "Baugruppe": the active document and every document placed in it, at every level
  kFolder,    // "Ordner": every document of a folder ("Ordner", "Unterordner", "Dateitypen")
};

// What becomes of the designer's view after the export ("Ansicht").
enum class ViewAfterExport {
  kLeave,    // "lassen", also missing or empty: as the export left it
  kRestore,  // "wiederherstellen": the camera and the coordinate systems as they were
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
  // "Dateien": the kinds asked for, each where a document's type has it (KindsForDocumentType).
  // Without the key: the picture and the 3D copy, the PDF with a section "PDF", the flat pattern
  // with a section "DXF".
  OutputKinds files = {OutputKind::kPicture, OutputKind::kStep};
  bool filesListed = false;  // whether "Dateien" named the kinds
  ViewAfterExport view = ViewAfterExport::kLeave;  // "Ansicht"
  // "Ordner": the folder of Umfang=Ordner as written (absolute, or relative to the active
  // document's folder, "%{Dateipfad}" allowed); empty: the active document's folder.
  std::string folderTemplate;
  bool subfolders = false;  // "Unterordner" = 1: every folder below it too
  // "Dateitypen": the extensions of the files taken, with the dot, in lower case.
  std::vector<std::string> documentExtensions = {".par", ".psm", ".asm", ".dft"};
};

// Section "JPG": the settings of the picture, the only kind of output.
struct KindSettings {
  std::string nameTemplate;               // "Name"
  std::string pictureExtension = ".xxx";  // "Endung"
  double width = 8.0;                     // "Breite"
  double height = 4.5;                    // "Höhe"
  double resolution = 100.0;              // "DPI"
};

// Section "PDF": a drawing's sheet as PDF, the second kind of output. Without "Dateien" only a
// file that has the section asks for it; "Dateien" asks for it with or without the section.
struct PdfSettings {
  std::string nameTemplate;           // "Name"
  std::string extension = ".pdf";     // "Endung"
};

// The file itself, as a preview tells of it.
struct SettingsFile {
  bool found = true;                // false: there is none, and the defaults hold
  std::vector<std::string> unread;  // what it holds that the program never reads (a typo, as a rule)
};

// Section "STEP": the 3D copy, whose format the CAD application takes from its extension.
struct StepSettings {
  std::string nameTemplate;        // "Name"; empty: the picture's (see NameTemplateOf)
  std::string extension = ".stp";  // "Endung": .stp, .step, .igs, .iges, .stl, .x_t or .jt, any case
};

// Section "DXF": the flat pattern of sheet metal.
struct DxfSettings {
  std::string nameTemplate;        // "Name"; empty: the picture's (see NameTemplateOf)
  std::string extension = ".dxf";  // "Endung": .dxf in any case
};

// What Torvane.ini says for one run; read once, never written back.
struct Settings {
  GeneralSettings general;
  KindSettings kind;
  // Present exactly when the run asks for PDFs (general.files has the PDF).
  std::optional<PdfSettings> pdf;
  SettingsFile file;
  StepSettings step;
  DxfSettings dxf;
};

// The name template a kind's files are named by: the 3D copy's and the flat pattern's own, or the
// picture's where theirs is empty; the PDF's own (empty there is the document's file name, as
// for the picture) and the picture's.
const std::string& NameTemplateOf(const Settings& settings, OutputKind kind);

// Reads <executable folder><separator>Torvane.ini. A missing file or key gives the defaults. A
// value that is no number, one that names no choice, or a file that exists but cannot be read or
// is longer than 1 MiB, is a failure: the run cannot go on with such settings. The executable's
// folder and the number format are platform's.
Result<Settings> LoadSettings(Platform& platform);

}  // namespace quendal
