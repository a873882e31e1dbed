#include "settings/settings.h"

#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "messages/messages.h"
#include "platform/platform.h"
#include "platform/small_file.h"
#include "settings/number_text.h"
#include "settings/profile_reader.h"

namespace quendal {
namespace {

constexpr char kSettingsFileName[] = "Torvane.ini";

enum class FileRead { kRead, kMissing, kUnreadable };

// No settings file is larger: a longer one (or an endless one behind a link, such as a file of
// /proc) is not read to its end.
constexpr std::size_t kMaxSettingsBytes = 1u << 20;

FileRead ReadSettingsFile(const std::string& pathText, std::string& bytes) {
  // Opened once and checked as opened: a name swapped for a named pipe after a check by name
  // would block the run.
  switch (ReadSmallFile(pathText, kMaxSettingsBytes, bytes)) {
    case SmallFileRead::kRead:
      return FileRead::kRead;
    case SmallFileRead::kMissing:
      return FileRead::kMissing;
    case SmallFileRead::kUnreadable:
      break;
  }
  return FileRead::kUnreadable;
}

// A number of section "JPG". A missing key is the built-in number under every locale; only a
// text the file holds is read with the locale's decimal separator, and one that is no number
// ends the run.
double ReadNumber(const Profile& profile, std::string_view key, double builtIn,
                  const std::string& decimalSeparator) {
  const std::optional<std::string> text = ReadProfileStringIfPresent(profile, "JPG", key);
  if (!text) return builtIn;
  if (const std::optional<double> number = ParseNumberText(*text, decimalSeparator)) return *number;
  ShowInvalidNumber(std::string(key) + " = " + *text);
  EndRun();
}

}  // namespace

GeneralSettings& TheGeneralSettings() {
  static GeneralSettings settings;
  return settings;
}

KindSettings& TheKindSettings() {
  static KindSettings settings;
  return settings;
}

void LoadSettings() {
  Platform& platform = CurrentPlatform();
  const std::string path = platform.ExecutableFolder() + platform.FolderSeparator() + kSettingsFileName;
  std::string bytes;
  if (ReadSettingsFile(path, bytes) == FileRead::kUnreadable) {
    ShowSettingsUnreadable(path);
    EndRun();
  }
  const Profile profile = ParseProfile(bytes);

  GeneralSettings general;
  general.outputFolderTemplate = ReadProfileString(profile, "Allgemein", "Ausgabe", "");
  // Out of the 16-bit range means neither policy. Unwrapped: both the service's wrap to 32 bits
  // and a narrowing wrap could turn a large value into 1 or 2.
  const std::int64_t policy = ReadProfileIntUnwrapped(profile, "Allgemein", "Auto", 0);
  general.existingFilePolicy =
      policy >= std::numeric_limits<std::int16_t>::min() && policy <= std::numeric_limits<std::int16_t>::max()
          ? static_cast<std::int16_t>(policy)
          : 0;

  const std::string separator = platform.DecimalSeparator();
  KindSettings kind;
  kind.nameTemplate = ReadProfileString(profile, "JPG", "Name", "");
  kind.pictureExtension = ReadProfileString(profile, "JPG", "Endung", ".xxx");
  const KindSettings builtIn;
  kind.width = ReadNumber(profile, "Breite", builtIn.width, separator);
  kind.height = ReadNumber(profile, "Höhe", builtIn.height, separator);
  kind.resolution = ReadNumber(profile, "DPI", builtIn.resolution, separator);

  TheGeneralSettings() = general;
  TheKindSettings() = kind;
}

}  // namespace quendal
