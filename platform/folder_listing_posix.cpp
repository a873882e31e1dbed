// A folder's entries through std::filesystem; a link is reported as what it is, never as what it
// points to.
#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "platform/folder_listing.h"

namespace quendal {
namespace fs = std::filesystem;

FolderRead ReadFolderEntries(const std::string& folder) {
  FolderRead out;
  std::error_code ec;
  fs::directory_iterator it(fs::path(folder), fs::directory_options::none, ec);
  if (ec) return out;
  struct stat info {};
  if (::stat(folder.c_str(), &info) == 0) {
    out.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  }
  for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    FolderEntry entry;
    const std::u8string name = it->path().filename().u8string();
    entry.name.assign(name.begin(), name.end());
    entry.hidden = entry.name.starts_with('.');
    // Asked of the entry, which knows its type from the folder read on most file systems; only
    // what is no link is asked whether it is a folder or a file, so no link is followed.
    std::error_code typeError;
    if (!it->is_symlink(typeError) && !typeError) {
      if (it->is_directory(typeError) && !typeError) {
        entry.type = FolderEntry::Type::kFolder;
      } else if (it->is_regular_file(typeError) && !typeError) {
        entry.type = FolderEntry::Type::kFile;
      }
    }
    out.entries.push_back(std::move(entry));
  }
  if (ec) return FolderRead{};
  out.read = true;
  return out;
}

}  // namespace quendal
