#include "settings/settings.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>
#include <tuple>

#include "messages/messages.h"
#include "platform/platform.h"
#include "platform/utf8.h"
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
  const std::filesystem::path path = PathFromUtf8(pathText);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return FileRead::kMissing;
  // Only a plain file is read: a folder opens on POSIX and fails at the first read, a named pipe
  // would block the run.
  if (ec || !std::filesystem::is_regular_file(status)) return FileRead::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::kUnreadable;
  // One byte beyond the limit tells a file of exactly the limit from a longer one.
  bytes.resize(kMaxSettingsBytes + 1);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return FileRead::kUnreadable;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes.size() > kMaxSettingsBytes ? FileRead::kUnreadable : FileRead::kRead;
}

// A number of section "JPG". A missing key is the built-in number under every locale; only a
// text the file holds is read with the locale's decimal separator, and one that is no number
// is a failure.
Result<double> ReadNumber(const Profile& profile, std::string_view key, double builtIn,
                          const std::string& decimalSeparator) {
  const std::optional<std::string> text = ReadProfileStringIfPresent(profile, "JPG", key);
  if (!text) return builtIn;
  if (const std::optional<double> number = ParseNumberText(*text, decimalSeparator)) return *number;
  return Failure::InvalidNumber(std::string(key) + " = " + *text);
}

}  // namespace

Result<Settings> LoadSettings() {
  Platform& platform = CurrentPlatform();
  const std::string path = platform.ExecutableFolder() + platform.FolderSeparator() + kSettingsFileName;
  std::string bytes;
  if (ReadSettingsFile(path, bytes) == FileRead::kUnreadable) return Failure::SettingsUnreadable(path);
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
  // In the order of the file's description: the first number that is no number is named.
  for (auto [key, builtInValue, field] :
       {std::tuple{"Breite", builtIn.width, &kind.width}, std::tuple{"Höhe", builtIn.height, &kind.height},
        std::tuple{"DPI", builtIn.resolution, &kind.resolution}}) {
    Result<double> number = ReadNumber(profile, key, builtInValue, separator);
    if (!number) return number.failure();
    *field = number.value();
  }
  return Settings{general, kind};
}

}  // namespace quendal
