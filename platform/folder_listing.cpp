#include "platform/folder_listing.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/real_platform.h"
#include "platform/utf8.h"

namespace quendal {
namespace {

// Upper and lower case of the Latin letters a designer's file names hold (ASCII, Latin-1 and
// Latin Extended-A), and of Greek and Cyrillic; every other code point stands for itself.
char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Pairs start on even code points up to U+0137 and from U+014A on, odd ones in between;
    // U+0178 is the capital of U+00FF.
    if (c == 0x178) return 0xFF;
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    return oddPairs ? (c % 2 == 1 ? c + 1 : c) : (c % 2 == 0 ? c + 1 : c);
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// The key a path sorts by: folded code points, the separator as the lowest; a byte that is no
// UTF-8 stands for itself above every code point.
std::u32string SortKey(std::string_view path, char separator) {
  std::u32string key;
  key.reserve(path.size());
  for (std::size_t at = 0; at < path.size();) {
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(path, at, c);
    if (length == 0) {
      key.push_back(0x110000 + static_cast<unsigned char>(path[at]));
      ++at;
      continue;
    }
    at += length;
    key.push_back(c == static_cast<unsigned char>(separator) ? 0 : FoldCase(c));
  }
  return key;
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view end) {
  if (end.size() >= name.size()) return false;
  const std::string_view tail = name.substr(name.size() - end.size());
  const auto ascii = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (ascii(end) && ascii(tail)) {
    return std::equal(tail.begin(), tail.end(), end.begin(), [](char a, char b) {
      return FoldCase(static_cast<unsigned char>(a)) == FoldCase(static_cast<unsigned char>(b));
    });
  }
  return SortKey(tail, '\0') == SortKey(end, '\0');
}

// paths sorted as PathSortsBefore sorts them, each key made once.
void SortPaths(std::vector<std::string>& paths, char separator) {
  std::vector<std::pair<std::u32string, std::string>> keyed;
  keyed.reserve(paths.size());
  for (std::string& path : paths) keyed.emplace_back(SortKey(path, separator), std::move(path));
  std::sort(keyed.begin(), keyed.end());
  paths.clear();
  for (auto& [key, path] : keyed) paths.push_back(std::move(path));
}

bool Taken(const FolderEntry& entry, const std::vector<std::string>& extensions) {
  if (entry.hidden || entry.name.starts_with("~$")) return false;
  if (extensions.empty()) return true;
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](const std::string& extension) { return EndsWithIgnoringCase(entry.name, extension); });
}

}  // namespace

bool PathSortsBefore(const std::string& a, const std::string& b, char separator) {
  const std::u32string keyA = SortKey(a, separator), keyB = SortKey(b, separator);
  if (keyA != keyB) return keyA < keyB;
  return a < b;
}

FolderListing ListFolderWith(const std::string& folder, const std::vector<std::string>& extensions,
                             bool subfolders, char separator,
                             const std::function<FolderRead(const std::string&)>& read) {
  FolderListing listing;
  const auto withSeparator = [&](const std::string& path) {
    const bool ends = !path.empty() && (path.back() == separator || (separator == '\\' && path.back() == '/'));
    return ends ? path : path + separator;
  };
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  std::vector<std::string> pending{folder};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    FolderRead entries = read(current);
    if (!entries.read) {
      if (current == folder) return FolderListing{};
      listing.unreadableFolders.push_back(current);
      continue;
    }
    // Met before: a folder mounted inside its own tree.
    if (entries.identity && !seen.insert(*entries.identity).second) continue;
    const std::string prefix = withSeparator(current);
    for (const FolderEntry& entry : entries.entries) {
      if (entry.type == FolderEntry::Type::kFile && Taken(entry, extensions)) {
        listing.files.push_back(prefix + entry.name);
      } else if (entry.type == FolderEntry::Type::kFolder && subfolders && !entry.hidden) {
        pending.push_back(prefix + entry.name);
      }
    }
  }
  listing.listed = true;
  SortPaths(listing.files, separator);
  SortPaths(listing.unreadableFolders, separator);
  return listing;
}

FolderListing RealPlatformServices::ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                                               bool subfolders) {
  if (folder.empty() || HoldsNul(folder)) return FolderListing{};
  return ListFolderWith(folder, extensions, subfolders, FolderSeparator(), ReadFolderEntries);
}

}  // namespace quendal
