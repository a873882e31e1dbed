// Folder creation, attributes and deletion through the wide Win32 calls, so every path with
// umlauts or beyond the ANSI code page works.
#include <windows.h>

#include <filesystem>
#include <system_error>

#include "platform/real_platform.h"
#include "platform/wide_text_win.h"
#include "platform/write_all_win.h"

namespace quendal {

bool RealPlatformServices::CreateFolders(const std::string& folder) {
  if (HoldsNul(folder)) return false;
  std::wstring wide = Widen(folder);
  // A trailing separator names the same folder (the output folder always carries one).
  while (wide.size() > 1 && (wide.back() == L'\\' || wide.back() == L'/')) wide.pop_back();
  if (wide.empty()) return false;
  const std::filesystem::path path(wide);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  return std::filesystem::is_directory(path, ec);
}

std::optional<std::uint32_t> RealPlatformServices::FileAttributes(const std::string& path) {
  if (HoldsNul(path)) return std::nullopt;
  const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return static_cast<std::uint32_t>(attributes);
}

bool RealPlatformServices::RemoveFile(const std::string& path) {
  if (HoldsNul(path)) return false;
  return DeleteFileW(Widen(path).c_str()) != 0;
}

bool RealPlatformServices::AppendToFile(const std::string& path, const std::string& bytes) {
  if (path.empty() || HoldsNul(path)) return false;
  // Others may read the record while it grows; nobody may write it at the same time.
  HANDLE file = CreateFileW(Widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = GetFileType(file) == FILE_TYPE_DISK;
  if (ok && !WriteAll(file, bytes)) ok = false;
  if (!CloseHandle(file)) ok = false;
  return ok;
}

bool RealPlatformServices::RenameFile(const std::string& from, const std::string& to) {
  if (HoldsNul(from) || HoldsNul(to)) return false;
  // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken; a file another
  // program holds open without sharing its deletion cannot be moved either.
  return MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), 0) != 0;
}

void RealPlatformServices::SetHidden(const std::string& path, bool hidden) {
  if (HoldsNul(path)) return;
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  const DWORD wanted =
      hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD{FILE_ATTRIBUTE_HIDDEN};
  if (wanted != attributes) SetFileAttributesW(wide.c_str(), wanted);
}

}  // namespace quendal
