// A platform for tests: the real file system, a captured message box, a fixed clock and locale,
// and an end of run that throws back into the test. A path in `attributes` is reported with the
// attribute bits given there, as a machine reports entries no POSIX file system has (a volume
// label, a system file).
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace quendal::testing {

struct ShownMessage {
  std::string text;
  Icon icon;
  std::string caption;
};

struct EndRunCalled : std::runtime_error {
  explicit EndRunCalled(int s) : std::runtime_error("EndRun"), status(s) {}
  int status;
};

class TestPlatform : public Platform {
 public:

  void ShowMessage(const std::string& text, Icon icon, const std::string& caption) override {
    if (onShow) onShow();
    messages.push_back({text, icon, caption});
  }
  [[noreturn]] void EndProcess(int status) override { throw EndRunCalled(status); }
  std::string ExecutableFolder() override {
    return executableFolder.empty() ? RealPlatform().ExecutableFolder() : executableFolder;
  }
  char FolderSeparator() override { return RealPlatform().FolderSeparator(); }
  LocalTime Now() override { return now; }
  std::string ShortDate(const LocalTime& t) override {
    char b[32];
    std::snprintf(b, sizeof b, "%02d.%02d.%04d", t.day, t.month, t.year);
    return b;
  }
  std::string TimeText(const LocalTime& t) override {
    char b[32];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return b;
  }
  std::string DecimalSeparator() override { return decimalSeparator; }
  bool CreateFolders(const std::string& folder) override { return RealPlatform().CreateFolders(folder); }
  std::optional<std::uint32_t> FileAttributes(const std::string& path) override {
    if (const auto it = attributes.find(path); it != attributes.end()) return it->second;
    return RealPlatform().FileAttributes(path);
  }
  bool RemoveFile(const std::string& path) override { return RealPlatform().RemoveFile(path); }
  bool AppendToFile(const std::string& path, const std::string& bytes) override {
    return RealPlatform().AppendToFile(path, bytes);
  }
  bool RenameFile(const std::string& from, const std::string& to) override {
    return RealPlatform().RenameFile(from, to);
  }
  void SetHidden(const std::string& path, bool hidden) override { RealPlatform().SetHidden(path, hidden); }
  FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                           bool subfolders) override {
    return RealPlatform().ListFolder(folder, extensions, subfolders);
  }

  std::vector<ShownMessage> messages;
  std::function<void()> onShow;  // called as each message is shown, before it is recorded
  std::string executableFolder;
  std::map<std::string, std::uint32_t> attributes;
  std::string decimalSeparator = ",";
  LocalTime now{2026, 12, 22, 9, 5, 7};
};

}  // namespace quendal::testing
