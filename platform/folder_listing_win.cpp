// A folder's entries through FindFirstFileExW with the large fetch, which asks the file system
// for many entries per round trip (a network share answers a few large requests much sooner than
// many small ones) and without the short 8.3 names, which the listing never uses.
#include <windows.h>

#include "platform/folder_listing.h"
#include "platform/wide_text_win.h"

namespace quendal {
namespace {

class FindHandle {
 public:
  explicit FindHandle(HANDLE handle) : handle_(handle) {}
  ~FindHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  FindHandle(const FindHandle&) = delete;
  FindHandle& operator=(const FindHandle&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

FolderEntry EntryOf(const WIN32_FIND_DATAW& data) {
  FolderEntry entry;
  entry.name = Narrow(data.cFileName);
  const DWORD attributes = data.dwFileAttributes;
  entry.hidden = (attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  // A symbolic link or junction names another place (a name surrogate); any other reparse
  // point, such as a file kept in the cloud, is the file itself.
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(data.dwReserved0);
  if (link || (attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
    entry.type = FolderEntry::Type::kOther;
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    entry.type = FolderEntry::Type::kFolder;
  } else {
    entry.type = FolderEntry::Type::kFile;
  }
  return entry;
}

bool IsFolder(const std::wstring& folder) {
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

FolderRead ReadFolderEntries(const std::string& folder) {
  FolderRead out;
  const std::wstring wide = Widen(folder);
  std::wstring pattern = wide;
  if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW data{};
  const FindHandle find(FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH));
  if (find.get() == INVALID_HANDLE_VALUE) {
    // Not even "." matched: the root of an empty drive, which is a folder all the same.
    out.read = GetLastError() == ERROR_FILE_NOT_FOUND && IsFolder(wide);
    return out;
  }
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    out.entries.push_back(EntryOf(data));
  } while (FindNextFileW(find.get(), &data));
  if (GetLastError() != ERROR_NO_MORE_FILES) return FolderRead{};
  out.read = true;
  return out;
}

}  // namespace quendal
