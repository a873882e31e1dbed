// The listing of a folder's files behind Platform::ListFolder: the walk, the filters and the
// order are the same on every platform; each platform reads one folder's entries.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace quendal {

// One entry of a folder as its platform reads it.
struct FolderEntry {
  enum class Type {
    kFile,
    kFolder,
    kOther,  // a symbolic link or junction, a device, a pipe: never listed, never entered
  };
  std::string name;
  Type type = Type::kOther;
  bool hidden = false;  // hidden or system (on POSIX: a name beginning with ".")
};

struct FolderRead {
  bool read = false;  // false: the folder does not exist, is no folder, or cannot be read
  std::vector<FolderEntry> entries;
  // The folder's device and number, where the platform can tell a folder met twice (a folder
  // mounted inside itself); none where it cannot be met twice without a link.
  std::optional<std::pair<std::uint64_t, std::uint64_t>> identity;
};

// The entries of one folder (without "." and ".."), in the platform's own order.
FolderRead ReadFolderEntries(const std::string& folder);

// The walk of Platform::ListFolder over folders read by read; separator joins folder and name.
FolderListing ListFolderWith(const std::string& folder, const std::vector<std::string>& extensions,
                             bool subfolders, char separator,
                             const std::function<FolderRead(const std::string&)>& read);

// Whether path a sorts before path b: by their code points with letter case folded, a separator
// before any other character, so that a folder's files stay together; paths equal but for
// letter case by their bytes.
bool PathSortsBefore(const std::string& a, const std::string& b, char separator);

}  // namespace quendal
