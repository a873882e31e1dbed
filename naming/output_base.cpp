#include "naming/output_base.h"

#include <algorithm>

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "naming/document_extension_table.h"
#include "naming/document_naming.h"
#include "naming/property_placeholders.h"
#include "naming/template_text.h"
#include "platform/file_checks.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {

// Whether a completed output folder names its place itself. On Windows (separator backslash) that
// is a drive letter and colon, or a network name starting with two separators (Windows reads "/"
// as a separator too); on POSIX a leading "/". Any other folder is relative, and Quendal and the
// CAD application would each take it relative to their own working folders, which are neither the
// document's nor each other's.
bool IsAbsoluteFolder(const std::string& folder, char separator) {
  if (separator != '\\') return !folder.empty() && folder.front() == separator;
  const auto isSeparator = [](char c) { return c == '\\' || c == '/'; };
  const bool drive = folder.size() >= 2 && folder[1] == ':' &&
                     ((folder[0] >= 'A' && folder[0] <= 'Z') || (folder[0] >= 'a' && folder[0] <= 'z'));
  const bool network = folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1]);
  return drive || network;
}

namespace {

// A folder template with its placeholders filled, joined: the backslashes of the template's own
// text made the platform's separator (a folder filled in as literal text keeps its own); a folder
// still relative then lies in documentFolder, when there is one.
std::string PlacedFolder(TemplateText& pieces, const std::string& documentFolder, char separator) {
  for (TemplatePiece& piece : pieces.pieces) {
    if (!piece.literal && separator != '\\') std::replace(piece.text.begin(), piece.text.end(), '\\', separator);
  }
  std::string folder = JoinedText(pieces);
  if (documentFolder.empty() || IsAbsoluteFolder(folder, separator)) return folder;
  const bool joined = documentFolder.back() == separator || (!folder.empty() && folder.front() == separator);
  return documentFolder + (joined ? "" : std::string(1, separator)) + folder;
}

}  // namespace

Result<OutputBase> BuildOutputBase(Platform& platform, const host::HostRef& document,
                                   const host::HostRef& propertySets, const Settings& settings,
                                   const LocalTime& now, bool& propertiesByName, FolderCreation folders) {
  DocumentNaming naming(document, propertySets, now, propertiesByName);
  return BuildOutputBase(platform, naming, settings, folders);
}

Result<OutputBase> BuildOutputBase(Platform& platform, DocumentNaming& naming, const Settings& settings,
                                   FolderCreation folders) {
  ErrorMode mode;
  const host::HostRef& document = naming.document();
  // The property names read for the folder template serve the name template too.
  PropertyWalk& walk = naming.walk();

  // A document that was never saved has no folder to name anything after.
  const std::optional<std::string> documentFolder = mode.Take(host::GetFolder(document));
  if (!documentFolder || documentFolder->empty()) return Failure::DocumentNotSaved();

  // The output folder: the template with the document's folder and its properties filled in (or
  // the document's folder itself), ending in the platform's separator. The document's folder is
  // taken as the host reports it: on POSIX a "\\" in it is part of a folder's name, and only the
  // separators the template itself wrote become the platform's.
  const char separator = platform.FolderSeparator();
  std::string folder = settings.general.outputFolderTemplate;
  if (folder.empty()) {
    folder = *documentFolder;
  } else {
    // The document's folder is literal text: a "%{" in it is no placeholder.
    TemplateText pieces = MakeTemplateText(folder);
    FillLiteral(pieces, "%{Dateipfad}", *documentFolder);
    if (Status filled = ExpandPropertyPlaceholders(pieces, walk); !filled) return filled.failure();
    // A relative folder lies in the document's folder, for the folder made here and for the
    // names the CAD application is given alike.
    folder = PlacedFolder(pieces, *documentFolder, separator);
  }
  if (folder.back() != separator) folder += separator;

  // A missing folder is created with its parents; a failure shows when the files are written.
  const bool folderMissing = !FolderExists(platform, folder);
  if (folderMissing && folders == FolderCreation::kCreate) platform.CreateFolders(folder);

  Result<std::string> name = naming.BaseName(settings.kind.nameTemplate);
  if (!name) return name.failure();
  OutputBase base{folder, name.value(), std::nullopt, folderMissing};
  // Only a drawing has a sheet to print, and only settings with the PDF section ask for it.
  const std::optional<std::int32_t> type = naming.Type();
  if (settings.pdf && type && *type == kDrawingType) {
    Result<std::string> pdfName = naming.BaseName(settings.pdf->nameTemplate);
    if (!pdfName) return pdfName.failure();
    base.pdfName = pdfName.value();
  }
  return base;
}

std::string DocumentsFolder(const std::string& folderTemplate, const std::string& activeFolder, char separator) {
  if (folderTemplate.empty()) return activeFolder;
  // As the output folder's template: the active document's folder is literal text, and only the
  // template's own backslashes become the platform's separator.
  TemplateText pieces = MakeTemplateText(folderTemplate);
  FillLiteral(pieces, "%{Dateipfad}", activeFolder);
  return PlacedFolder(pieces, activeFolder, separator);
}

}  // namespace quendal
