// The platform seam: every service of the operating system that the program uses, behind one
// small interface so that tests can replace a service (a fixed clock, a captured message box,
// an end of run that returns to the test). The real bodies live in *_posix.cpp / *_win.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quendal {

enum class Icon { kInformation, kExclamation, kCritical };

struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

// Windows file attribute bits that the program looks at.
inline constexpr std::uint32_t kAttributeReadOnly = 1;
inline constexpr std::uint32_t kAttributeHidden = 2;
inline constexpr std::uint32_t kAttributeVolumeLabel = 8;
inline constexpr std::uint32_t kAttributeDirectory = 16;

// The files of a folder (and of every folder below it, when asked), as a folder scope takes them.
struct FolderListing {
  // false: the folder does not exist, is no folder, or cannot be read; then nothing else is set.
  bool listed = false;
  // The full paths of the files taken, sorted by path without regard to letter case.
  std::vector<std::string> files;
  // Folders below that could not be read: their files are not among files.
  std::vector<std::string> unreadableFolders;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // A modal message box with an OK button. Texts are UTF-8; CR LF is the line break.
  virtual void ShowMessage(const std::string& text, Icon icon, const std::string& caption) = 0;
  // Ends the process at once with this exit status.
  [[noreturn]] virtual void EndProcess(int status) = 0;

  // The folder of the running executable, without a trailing separator.
  virtual std::string ExecutableFolder() = 0;
  // The folder separator of the platform: "\" on Windows, "/" on POSIX.
  virtual char FolderSeparator() = 0;

  virtual LocalTime Now() = 0;
  virtual std::string ShortDate(const LocalTime& t) = 0;  // the user's short date form
  virtual std::string TimeText(const LocalTime& t) = 0;   // the user's time form
  virtual std::string DecimalSeparator() = 0;             // of the user's locale

  // The three file services never act on a path holding a NUL: the calls beneath would stop at
  // it and name another file.
  // Creates folder with every missing folder above it; false when that failed.
  virtual bool CreateFolders(const std::string& folder) = 0;
  // The Windows attribute bits of path, or nothing when the query fails for any reason.
  virtual std::optional<std::uint32_t> FileAttributes(const std::string& path) = 0;
  // Deletes the file at path; false when refused (read-only, in use, missing, no access).
  virtual bool RemoveFile(const std::string& path) = 0;
  // Appends bytes to the file at path, creating it when missing; false when the file cannot be
  // opened for writing or not all of bytes were written.
  virtual bool AppendToFile(const std::string& path, const std::string& bytes) = 0;
  // Gives the file at from the name to, never replacing a file that has it; false when refused.
  virtual bool RenameFile(const std::string& from, const std::string& to) = 0;
  // Hides the file from the designer's usual view, or shows it again, where the platform has
  // such a mark (a name with a leading dot is hidden on POSIX already); nothing is reported.
  virtual void SetHidden(const std::string& path, bool hidden) = 0;
  // The files of folder whose names end in one of extensions (any letter case; none given: every
  // file), with subfolders every folder below it too. Hidden and system files and folders, lock
  // files whose name begins with "~$", and anything that is no plain file or folder are left out;
  // a symbolic link or junction is never followed, so no folder outside the tree is listed and
  // none twice.
  virtual FolderListing ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                                   bool subfolders) = 0;
};

// The real services of this platform. The program's entry hands them to RunMain, which hands
// them down; a test hands down a platform of its own the same way.
Platform& RealPlatform();

}  // namespace quendal
