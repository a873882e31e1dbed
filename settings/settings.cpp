#include "settings/settings.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include "messages/messages.h"
#include "platform/platform.h"
#include "platform/small_file.h"
#include "platform/utf8.h"
#include "settings/number_text.h"
#include "settings/output_settings.h"
#include "settings/profile_reader.h"
#include "settings/setting_text.h"

namespace quendal {
namespace {

constexpr char kSettingsFileName[] = "Torvane.ini";

// No settings file is larger: a longer one (or an endless one behind a link, such as a file of
// /proc) is not read to its end.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

// A number of section "JPG". A missing key is the built-in number under every locale; only a
// text the file holds is read with the locale's decimal separator, and one that is no number
// is a failure.
Result<double> ReadNumber(const Profile& profile, std::string_view key, double builtIn,
                          const std::string& decimalSeparator) {
  const std::optional<std::string> text = ReadProfileStringIfPresent(profile, "JPG", key);
  if (!text) return builtIn;
  // A size or resolution the host could make nothing of is no number for it either.
  if (const std::optional<double> number = ParseNumberText(*text, decimalSeparator);
      number && std::isfinite(*number) && *number > 0) {
    return *number;
  }
  return Failure::InvalidNumber(std::string(key) + " = " + *text);
}

// Out of the 16-bit range means neither policy. Unwrapped: both the service's wrap to 32 bits and
// a narrowing wrap could turn a large value into 1 or 2.
ExistingFilePolicy ReadExistingFilePolicy(const Profile& profile) {
  switch (ReadProfileIntUnwrapped(profile, "Allgemein", "Auto", 0)) {
    case 1:
      return ExistingFilePolicy::kReplace;
    case 2:
      return ExistingFilePolicy::kLeaveOut;
    default:
      return ExistingFilePolicy::kOverwrite;
  }
}

Result<Scope> ReadScope(const Profile& profile) {
  const std::string text = ReadProfileString(profile, "Allgemein", "Umfang", "");
  if (text.empty() || EqualsIgnoringCase(text, "Dokument")) return Scope::kDocument;
  if (EqualsIgnoringCase(text, "Offen")) return Scope::kOpen;
  if (EqualsIgnoringCase(text, "Baugruppe")) return Scope::kAssembly;
  if (EqualsIgnoringCase(text, "Ordner")) return Scope::kFolder;
  return Failure::InvalidValue("[Allgemein] Umfang = " + text);
}

// "Probelauf": empty, or 0 or 1 with a comment allowed behind it ("1 ; Probelauf"). Anything else
// is refused: a "ja" or "true" that quietly meant a real, writing run would cost the designer
// the very files the preview was to protect.
Result<bool> ReadPreview(const Profile& profile) {
  const std::string text = ReadProfileString(profile, "Allgemein", "Probelauf", "");
  if (text.empty()) return false;
  std::string::size_type end = text.find_first_not_of("0123456789");
  if (end == std::string::npos) end = text.size();
  const std::string digits = text.substr(0, end);
  const std::string::size_type rest = text.find_first_not_of(" \t", end);
  const bool commentOrNothing = rest == std::string::npos || text[rest] == ';';
  const std::string::size_type significant = digits.find_first_not_of('0');
  const std::string number = significant == std::string::npos ? "0" : digits.substr(significant);
  if (digits.empty() || !commentOrNothing || (number != "0" && number != "1")) {
    return Failure::InvalidValue("[Allgemein] Probelauf = " + text);
  }
  return number == "1";
}

// "Protokoll": a file name whose only placeholder is the active document's folder; any other
// would become part of the name as it stands.
Result<std::string> ReadRecordTemplate(const Profile& profile) {
  const std::string text = ReadProfileString(profile, "Allgemein", "Protokoll", "");
  for (std::string::size_type at = text.find("%{"); at != std::string::npos; at = text.find("%{", at + 1)) {
    if (text.compare(at, 12, "%{Dateipfad}") != 0) return Failure::InvalidValue("[Allgemein] Protokoll = " + text);
  }
  return text;
}

// What the program reads of the file; anything else in it is named by a preview. Made when asked
// for, not before the program starts: a start short of memory must meet the run's own handler.
std::vector<ReadSection> ReadSections() {
  return {{"Allgemein",
           {"Ausgabe", "Auto", "Umfang", "Protokoll", "Probelauf", "Dateien", "Ansicht", "Ordner", "Unterordner",
            "Dateitypen"}},
          {"JPG", {"Name", "Endung", "Breite", "Höhe", "DPI"}},
          {"PDF", {"Name", "Endung"}},
          {"STEP", {"Name", "Endung"}},
          {"DXF", {"Name", "Endung"}}};
}

}  // namespace

const std::string& NameTemplateOf(const Settings& settings, OutputKind kind) {
  switch (kind) {
    case OutputKind::kPicture:
      break;
    case OutputKind::kStep:
      if (!settings.step.nameTemplate.empty()) return settings.step.nameTemplate;
      break;
    case OutputKind::kDxf:
      if (!settings.dxf.nameTemplate.empty()) return settings.dxf.nameTemplate;
      break;
    case OutputKind::kPdf:
      if (settings.pdf) return settings.pdf->nameTemplate;
      break;
  }
  return settings.kind.nameTemplate;
}

Result<Settings> LoadSettings(Platform& platform) {
  const std::string path = platform.ExecutableFolder() + platform.FolderSeparator() + kSettingsFileName;
  std::string bytes;
  // Opened once and checked as opened: a name swapped for a named pipe after a check by name
  // would block the run.
  const SmallFileRead read = ReadSmallFile(path, kMaxSettingsBytes, bytes);
  if (read == SmallFileRead::kUnreadable) return Failure::SettingsUnreadable(path);
  const Profile profile = ParseProfile(bytes);
  SettingsFile file;
  file.found = read == SmallFileRead::kRead;
  file.unread = UnreadProfileEntries(profile, ReadSections());

  GeneralSettings general;
  general.outputFolderTemplate = ReadProfileString(profile, "Allgemein", "Ausgabe", "");
  general.existingFilePolicy = ReadExistingFilePolicy(profile);

  Result<Scope> scope = ReadScope(profile);
  if (!scope) return scope.failure();
  general.scope = scope.value();
  Result<std::string> recordTemplate = ReadRecordTemplate(profile);
  if (!recordTemplate) return recordTemplate.failure();
  general.recordTemplate = recordTemplate.value();
  Result<bool> preview = ReadPreview(profile);
  if (!preview) return preview.failure();
  general.preview = preview.value();

  const std::string separator = platform.DecimalSeparator();
  KindSettings kind;
  kind.nameTemplate = ReadProfileString(profile, "JPG", "Name", "");
  kind.pictureExtension = ReadProfileString(profile, "JPG", "Endung", ".xxx");
  const KindSettings builtIn;
  // In the order of the file's description: the first number that is no number is named.
  for (auto [key, builtInValue, field] :
       {std::tuple{"Breite", builtIn.width, &kind.width}, std::tuple{"Höhe", builtIn.height, &kind.height},
        std::tuple{"DPI", builtIn.resolution, &kind.resolution}}) {
    Result<double> number = ReadNumber(profile, key, builtInValue, separator);
    if (!number) return number.failure();
    *field = number.value();
  }
  std::optional<PdfSettings> pdf;
  if (ProfileHasSection(profile, "PDF")) {
    pdf.emplace();
    pdf->nameTemplate = ReadProfileString(profile, "PDF", "Name", "");
    pdf->extension = ReadProfileString(profile, "PDF", "Endung", ".pdf");
    // The host writes the format of the extension: another would be no PDF, and ".jpg" would be
    // requested at the picture's own name.
    if (!EqualsIgnoringCase(pdf->extension, ".pdf")) return Failure::InvalidValue("[PDF] Endung = " + pdf->extension);
  }
  Settings settings;
  settings.general = std::move(general);
  settings.kind = std::move(kind);
  settings.pdf = std::move(pdf);
  settings.file = std::move(file);
  if (Status read = ReadOutputSettings(profile, settings); !read) return read.failure();
  return settings;
}

}  // namespace quendal
