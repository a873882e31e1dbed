#include "naming/output_base.h"

#include <algorithm>
#include <cstdio>

#include "host/error_mode.h"
#include "host/host_automation.h"
#include "naming/document_extension_table.h"
#include "naming/property_placeholders.h"
#include "naming/template_text.h"
#include "naming/text.h"
#include "platform/file_checks.h"
#include "platform/platform.h"
#include "settings/settings.h"

namespace quendal {
namespace {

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

std::string TwoDigits(int n) {
  char b[16];
  std::snprintf(b, sizeof b, "%02d", n);
  return b;
}

}  // namespace

Result<OutputBase> BuildOutputBase(Platform& platform, const host::HostRef& document,
                                   const host::HostRef& propertySets, const Settings& settings,
                                   const LocalTime& now, bool& propertiesByName, FolderCreation folders) {
  ErrorMode mode;
  // The property names read for the folder template serve the name template too.
  PropertyWalk walk(propertySets, propertiesByName);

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
    for (TemplatePiece& piece : pieces.pieces) {
      if (!piece.literal && separator != '\\')
        std::replace(piece.text.begin(), piece.text.end(), '\\', separator);
    }
    folder = JoinedText(pieces);
    // A relative folder lies in the document's folder, for the folder made here and for the
    // names the CAD application is given alike.
    if (!IsAbsoluteFolder(folder, separator)) {
      const bool joined =
          documentFolder->back() == separator || (!folder.empty() && folder.front() == separator);
      folder = *documentFolder + (joined ? "" : std::string(1, separator)) + folder;
    }
  }
  if (folder.back() != separator) folder += separator;

  // A missing folder is created with its parents; a failure shows when the files are written.
  const bool folderMissing = !FolderExists(platform, folder);
  if (folderMissing && folders == FolderCreation::kCreate) platform.CreateFolders(folder);

  // The document's file name with the extension of its document type mangled (".par" -> "_par").
  std::string extension;
  const std::optional<std::int32_t> type = mode.Take(host::GetDocumentType(document));
  if (type) extension = DocumentExtension(*type);
  // No document file has an empty name: such a name counts as unreadable, like one the host
  // could not report, so that no base name is ever empty.
  std::optional<std::string> documentName = mode.Take(host::GetFileName(document));
  if (documentName && documentName->empty()) documentName.reset();
  if (documentName && !extension.empty()) {
    std::string mangled = extension;
    std::replace(mangled.begin(), mangled.end(), '.', '_');
    ReplaceAll(*documentName, extension, mangled);
  }

  // A base name: the kind's name template with file name, date, time and properties filled in,
  // or the mangled file name when there is no template.
  // An unreadable file name leaves "%{Dateiname}" in the template, where it is a property name.
  auto baseName = [&](const std::string& nameTemplate) -> Result<std::string> {
    if (nameTemplate.empty()) {
      if (!documentName) return Failure::PropertyMissing("Dateiname");
      return *documentName;
    }
    TemplateText pieces = MakeTemplateText(nameTemplate);
    if (documentName) FillLiteral(pieces, "%{Dateiname}", *documentName);
    // One clock reading for both, so a name made at midnight cannot mix two days.
    if (TemplateContains(pieces, "%{Datum}")) {
      char date[16];
      std::snprintf(date, sizeof date, "%04d%02d%02d", now.year, now.month, now.day);
      FillLiteral(pieces, "%{Datum}", date);
    }
    FillLiteral(pieces, "%{Zeit}", TwoDigits(now.hour) + TwoDigits(now.minute) + TwoDigits(now.second));
    if (Status filled = ExpandPropertyPlaceholders(pieces, walk); !filled) return filled.failure();
    return JoinedText(pieces);
  };

  Result<std::string> name = baseName(settings.kind.nameTemplate);
  if (!name) return name.failure();
  OutputBase base{folder, name.value(), std::nullopt, folderMissing};
  // Only a drawing has a sheet to print, and only settings with the PDF section ask for it.
  if (settings.pdf && type && *type == kDrawingType) {
    Result<std::string> pdfName = baseName(settings.pdf->nameTemplate);
    if (!pdfName) return pdfName.failure();
    base.pdfName = pdfName.value();
  }
  return base;
}

}  // namespace quendal
