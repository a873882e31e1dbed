// The output folder and base name of the picture and the STEP copy, from the templates of the
// settings and the document being exported.
#pragma once

#include <optional>
#include <string>

#include "host/host_ref.h"
#include "messages/result.h"
#include "naming/document_naming.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {

struct OutputBase {
  std::string folder;  // ends in the folder separator
  std::string name;    // the base name of the picture and the STEP copy, without extension
  // The base name of a drawing's PDF, when the settings ask for one.
  std::optional<std::string> pdfName;
  bool folderMissing = false;  // the folder was not there when the base was built
  std::string Path() const { return folder + name; }
};

enum class FolderCreation { kCreate, kNone };

// The output base of document, whose property sets are propertySets, on platform; now is the
// pass's clock reading for the date and time placeholders; propertiesByName is the run's record of whether
// the host's property sets are asked by name (see PropertyWalk). Creates a missing output folder (unless
// folders says not to). Fails when the document was never saved or a placeholder is left that no
// property fills.
Result<OutputBase> BuildOutputBase(Platform& platform, const host::HostRef& document,
                                   const host::HostRef& propertySets, const Settings& settings,
                                   const LocalTime& now, bool& propertiesByName,
                                   FolderCreation folders = FolderCreation::kCreate);
// The same with the pass's naming, which then names the pass's other files (BaseName) without
// reading the document again or rebuilding the folder.
Result<OutputBase> BuildOutputBase(Platform& platform, DocumentNaming& naming, const Settings& settings,
                                   FolderCreation folders = FolderCreation::kCreate);

// The folder whose documents a folder scope takes: folderTemplate ("Ordner") with "%{Dateipfad}"
// the active document's folder (literal text), the template's backslashes made the platform's
// separator; a folder still relative then lies in activeFolder; an empty template is activeFolder.
std::string DocumentsFolder(const std::string& folderTemplate, const std::string& activeFolder, char separator);

}  // namespace quendal
