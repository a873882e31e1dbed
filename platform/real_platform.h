// The real services of the running platform. The method bodies live in the platform's files
// (message_box_*.cpp, process_*.cpp, clock_locale_*.cpp, file_system_*.cpp).
#pragma once

#include "platform/platform.h"

namespace quendal {

// A path holding a NUL: the C-string calls underneath would stop there and act on another
// file, so no file service of the platform acts on it.
inline bool HoldsNul(const std::string& path) { return path.find('\0') != std::string::npos; }

class RealPlatformServices final : public Platform {
 public:
  void ShowMessage(const std::string& text, Icon icon, const std::string& caption) override;
  [[noreturn]] void EndProcess(int status) override;
  std::string ExecutableFolder() override;
  char FolderSeparator() override;
  LocalTime Now() override;
  std::string ShortDate(const LocalTime& t) override;
  std::string TimeText(const LocalTime& t) override;
  std::string DecimalSeparator() override;
  bool CreateFolders(const std::string& folder) override;
  std::optional<std::uint32_t> FileAttributes(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  bool AppendToFile(const std::string& path, const std::string& bytes) override;
  bool RenameFile(const std::string& from, const std::string& to) override;
  void SetHidden(const std::string& path, bool hidden) override;
  FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                           bool subfolders) override;
};

}  // namespace quendal
