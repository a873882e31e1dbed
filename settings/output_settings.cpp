#include "settings/output_settings.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting_text.h"

namespace quendal {
namespace {

// The extensions by which the CAD application chooses the 3D copy's format: STEP, IGES, STL,
// Parasolid and JT.
constexpr std::array<std::string_view, 7> kStepExtensions = {".stp", ".step", ".igs", ".iges",
                                                              ".stl", ".x_t",  ".jt"};

Failure Refused(std::string_view section, std::string_view key, const std::string& text) {
  std::string line(1, '[');
  line.append(section).append("] ").append(key).append(" = ").append(text);
  return Failure::InvalidValue(std::move(line));
}

// The text of a key, none when it is missing or empty.
std::optional<std::string> ReadGiven(const Profile& profile, std::string_view section, std::string_view key) {
  std::optional<std::string> text = ReadProfileStringIfPresent(profile, section, key);
  if (text && text->empty()) text.reset();
  return text;
}

// An extension of section: the default when missing or empty, else one of accepted in any
// letter case, kept as written.
Result<std::string> ReadExtension(const Profile& profile, std::string_view section, std::string_view builtIn,
                                  const auto& accepted) {
  const std::optional<std::string> text = ReadGiven(profile, section, "Endung");
  if (!text) return std::string(builtIn);
  const bool known = std::any_of(std::begin(accepted), std::end(accepted),
                                 [&](std::string_view extension) { return EqualsIgnoringCase(*text, extension); });
  if (!known) return Refused(section, "Endung", *text);
  return *text;
}

Result<std::vector<std::string>> ReadDocumentExtensions(const Profile& profile, std::vector<std::string> builtIn) {
  const std::optional<std::string> text = ReadGiven(profile, "Allgemein", "Dateitypen");
  if (!text) return builtIn;
  std::vector<std::string> extensions;
  for (std::string_view word : SplitList(*text)) {
    std::string extension = LowerCase(word);
    if (extension.front() != '.') extension.insert(extension.begin(), '.');
    // A pattern or a path is no extension: it would take no file at all.
    if (extension == "." || extension.find_first_of("\\/:*?\"<>|") != std::string::npos) {
      return Refused("Allgemein", "Dateitypen", *text);
    }
    if (std::find(extensions.begin(), extensions.end(), extension) == extensions.end()) {
      extensions.push_back(std::move(extension));
    }
  }
  if (extensions.empty()) return Refused("Allgemein", "Dateitypen", *text);
  return extensions;
}

}  // namespace

Status ReadOutputSettings(const Profile& profile, Settings& settings) {
  GeneralSettings& general = settings.general;

  // The kinds asked for: those listed, or without a list those of the run before the list.
  general.files = {OutputKind::kPicture, OutputKind::kStep};
  if (ProfileHasSection(profile, "PDF")) general.files.Add(OutputKind::kPdf);
  if (ProfileHasSection(profile, "DXF")) general.files.Add(OutputKind::kDxf);
  general.filesListed = false;
  if (const std::optional<std::string> text = ReadGiven(profile, "Allgemein", "Dateien")) {
    const std::optional<OutputKinds> kinds = ParseOutputKinds(*text);
    if (!kinds || kinds->empty()) return Refused("Allgemein", "Dateien", *text);
    general.files = *kinds;
    general.filesListed = true;
  }

  general.view = ViewAfterExport::kLeave;
  if (const std::optional<std::string> text = ReadGiven(profile, "Allgemein", "Ansicht")) {
    if (EqualsIgnoringCase(*text, "wiederherstellen")) {
      general.view = ViewAfterExport::kRestore;
    } else if (!EqualsIgnoringCase(*text, "lassen")) {
      return Refused("Allgemein", "Ansicht", *text);
    }
  }

  general.folderTemplate = ReadProfileString(profile, "Allgemein", "Ordner", "");
  general.subfolders = false;
  if (const std::optional<std::string> text = ReadGiven(profile, "Allgemein", "Unterordner")) {
    if (*text != "0" && *text != "1") return Refused("Allgemein", "Unterordner", *text);
    general.subfolders = *text == "1";
  }
  Result<std::vector<std::string>> extensions =
      ReadDocumentExtensions(profile, GeneralSettings().documentExtensions);
  if (!extensions) return extensions.failure();
  general.documentExtensions = std::move(extensions).value();

  // A kind without its section, or without a name template, is named as the picture is.
  settings.step = StepSettings();
  settings.step.nameTemplate = ReadProfileString(profile, "STEP", "Name", "");
  Result<std::string> stepExtension = ReadExtension(profile, "STEP", ".stp", kStepExtensions);
  if (!stepExtension) return stepExtension.failure();
  settings.step.extension = std::move(stepExtension).value();

  settings.dxf = DxfSettings();
  settings.dxf.nameTemplate = ReadProfileString(profile, "DXF", "Name", "");
  Result<std::string> dxfExtension = ReadExtension(profile, "DXF", ".dxf", std::array<std::string_view, 1>{".dxf"});
  if (!dxfExtension) return dxfExtension.failure();
  settings.dxf.extension = std::move(dxfExtension).value();

  // The PDF settings stand for the PDF asked for.
  if (!general.files.Has(OutputKind::kPdf)) {
    settings.pdf.reset();
  } else if (!settings.pdf) {
    settings.pdf.emplace();
  }
  return Success();
}

}  // namespace quendal
