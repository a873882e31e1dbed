// Temp folders and whole-file reads and writes for tests, on POSIX and on Windows. Names are
// UTF-8 text, as the program passes paths on.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/utf8.h"

namespace quendal::testing {

namespace fs = std::filesystem;

// A fresh folder under the system's temp folder, only for its owner, removed with its contents
// at the end (read-only files included).
class TempFolder {
 public:
  TempFolder() {
    std::random_device random;
    std::error_code ec;
    // create_directory says whether this call made the folder, so two tests never share one.
    do {
      path_ = fs::temp_directory_path() / ("quendal-test-" + std::to_string(random()));
    } while (!fs::create_directory(path_, ec) && !ec);
    // Without a folder every test below would fail far from the cause.
    if (ec) throw fs::filesystem_error("cannot make a temp folder", path_, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::replace, ec);
  }
  ~TempFolder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  // The UTF-8 text of path() / relative in the platform's own separators (\ on Windows).
  std::string Text(std::string_view relative = {}) const {
    fs::path p = relative.empty() ? path_ : path_ / PathFromUtf8(relative);
    const std::u8string text = p.make_preferred().u8string();
    return std::string(text.begin(), text.end());
  }
  std::string operator/(std::string_view relative) const { return Text(relative); }
  // Writes content to path() / relative, making its folders; returns the file's path.
  fs::path Write(std::string_view relative, std::string_view content) const {
    const fs::path p = PathFromUtf8(Text(relative));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path path_;
};

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace quendal::testing
