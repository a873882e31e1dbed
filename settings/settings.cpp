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
#include "settings/profile_reader.h"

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

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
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
  return Failure::InvalidValue("[Allgemein] Umfang = " + text);
}

}  // namespace

Result<Settings> LoadSettings(Platform& platform) {
  const std::string path = platform.ExecutableFolder() + platform.FolderSeparator() + kSettingsFileName;
  std::string bytes;
  // Opened once and checked as opened: a name swapped for a named pipe after a check by name
  // would block the run.
  if (ReadSmallFile(path, kMaxSettingsBytes, bytes) == SmallFileRead::kUnreadable) {
    return Failure::SettingsUnreadable(path);
  }
  const Profile profile = ParseProfile(bytes);

  GeneralSettings general;
  general.outputFolderTemplate = ReadProfileString(profile, "Allgemein", "Ausgabe", "");
  general.existingFilePolicy = ReadExistingFilePolicy(profile);

  Result<Scope> scope = ReadScope(profile);
  if (!scope) return scope.failure();
  general.scope = scope.value();
  general.recordTemplate = ReadProfileString(profile, "Allgemein", "Protokoll", "");
  // Read as Auto is: a comment behind the 1 must not turn the safe first try into a run that writes.
  general.preview = ReadProfileIntUnwrapped(profile, "Allgemein", "Probelauf", 0) == 1;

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
  }
  return Settings{general, kind, pdf};
}

}  // namespace quendal
