// Helpers for the tests of the Windows layer: a temp folder of real files, wide text.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/wide_text_win.h"

namespace quendal::testing {

namespace fs = std::filesystem;

// A fresh folder under %TEMP%, removed with its contents (read-only files included).
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, base);
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
      path_ = fs::path(base) / (L"quendal-test-" + std::to_wstring(n));
      if (CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
  }
  ~TempFolder() {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(path_, ec); it != fs::recursive_directory_iterator();
         it.increment(ec)) {
      SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }
  // The UTF-8 text of path() / relative, with backslashes, as the program passes paths on.
  std::string Text(std::string_view relative = {}) const {
    std::wstring p = path_.wstring();
    if (!relative.empty()) p += L"\\" + Widen(relative);
    return Narrow(p);
  }
  fs::path Write(std::string_view relative, std::string_view content) const {
    fs::path p(Widen(Text(relative)));
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

 private:
  fs::path path_;
};

}  // namespace quendal::testing
