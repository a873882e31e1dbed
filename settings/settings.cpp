#include "settings/settings.h"

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/platform.h"
#include "messages/messages.h"
#include "settings/number_text.h"
#include "settings/profile_reader.h"

namespace quendal {
namespace {

constexpr char kSettingsFileName[] = "Torvane.ini";

// From a UTF-8 path: on Windows a narrow path would go through the ANSI code page.
std::filesystem::path PathFromUtf8(const std::string& text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

enum class FileRead { kRead, kMissing, kUnreadable };

FileRead ReadWholeFile(const std::string& pathText, std::string& bytes) {
  const std::filesystem::path path = PathFromUtf8(pathText);
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return FileRead::kMissing;
  // Only a plain file is read: a folder opens on POSIX and fails at the first read, a named pipe
  // would block the run.
  if (ec || !std::filesystem::is_regular_file(status)) return FileRead::kUnreadable;
  std::ifstream in(path, std::ios::binary);
  if (!in) return FileRead::kUnreadable;
  char chunk[1 << 16];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0)
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  return in.bad() ? FileRead::kUnreadable : FileRead::kRead;
}

// A number of section "JPG"; a text that is none ends the run.
double ReadNumber(const Profile& profile, std::string_view key, std::string_view defaultText,
                  const std::string& decimalSeparator) {
  const std::string text = ReadProfileString(profile, "JPG", key, defaultText);
  if (const std::optional<double> number = ParseNumberText(text, decimalSeparator)) return *number;
  ShowInvalidNumber(std::string(key) + " = " + text);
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
  if (ReadWholeFile(path, bytes) == FileRead::kUnreadable) {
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
  kind.width = ReadNumber(profile, "Breite", "8", separator);
  kind.height = ReadNumber(profile, "Höhe", "4,5", separator);
  kind.resolution = ReadNumber(profile, "DPI", "100", separator);

  TheGeneralSettings() = general;
  TheKindSettings() = kind;
}

}  // namespace quendal
