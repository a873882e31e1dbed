/*
 * Answers folder and file checks from the platform's attribute bits, and ends the run when a
 * deletion is refused.
 */
#include "export/export.h"
#include "platform/platform.h"
#include "run/run.h"

namespace quendal {

bool FolderExists(std::string path) {
  const std::optional<std::uint32_t> attributes = CurrentPlatform().FileAttributes(path);
  return attributes && (*attributes & kAttributeDirectory) != 0;
}

bool FileExists(std::string path) {
  const std::optional<std::uint32_t> attributes = CurrentPlatform().FileAttributes(path);
  // Both bits must be clear, so a directory at this path is no file; neither is a path without
  // attributes.
  return attributes && (*attributes & (kAttributeDirectory | kAttributeVolumeLabel)) == 0;
}

void DeleteOutputFile(const std::string& path) {
  if (CurrentPlatform().DeleteFile(path)) return;
  ShowMessage(std::string("Fehler bei Überschreiben Datei") + kCrLf + kCrLf + path + kCrLf + kCrLf +
                  "Datei ev. gerade geöffnet oder scheibgeschützt!",
              Icon::kExclamation, "Quendal");
  EndRun();
}

}  // namespace quendal
