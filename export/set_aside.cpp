#include "export/set_aside.h"

#include <vector>

#include "export/delete_output_file.h"
#include "messages/end_run_undo.h"
#include "platform/file_checks.h"
#include "platform/platform.h"

namespace quendal {
namespace {

// Names are tried in turn from the first while taken; a folder can hold no more than this.
constexpr int kAsideNames = 1 << 20;

std::string AsideName(const std::string& path, int attempt) {
  const std::string::size_type slash = path.find_last_of("\\/");
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Appended piece by piece: GCC 12 takes "literal" + string for an overlapping copy.
  std::string aside = folder;
  aside += '.';
  aside += name;
  aside += ".quendal-alt";
  if (attempt > 0) {
    aside += '-';
    aside += std::to_string(attempt);
  }
  return aside;
}

// The copies an earlier run left of path, oldest first: names are taken in turn, so they fill
// the names from the first up to the first one free. Only files: a folder of such a name is
// nobody's copy.
std::vector<std::string> LeftCopies(Platform& platform, const std::string& path) {
  std::vector<std::string> copies;
  for (int attempt = 0; attempt < kAsideNames; ++attempt) {
    std::string aside = AsideName(path, attempt);
    const std::optional<std::uint32_t> attributes = platform.FileAttributes(aside);
    if (!attributes) break;
    if ((*attributes & (kAttributeDirectory | kAttributeVolumeLabel)) == 0) copies.push_back(std::move(aside));
  }
  return copies;
}

}  // namespace

void SettleLeftCopies(Platform& platform, const std::string& path) {
  std::vector<std::string> copies = LeftCopies(platform, path);
  if (copies.empty()) return;
  if (!platform.FileAttributes(path)) {
    // The newest copy holds the file as it was last before the run that left it.
    if (!platform.RenameFile(copies.back(), path)) return;
    platform.SetHidden(path, false);
    copies.pop_back();
  }
  if (!FileExists(platform, path)) return;  // a folder in the way: nothing is the copies' replacement
  for (const std::string& copy : copies) {
    IgnoreFailure(DeleteOutputFile(platform, copy), "a copy that stays is tried again by the next run");
  }
}

bool WouldPutBackLeftCopy(Platform& platform, const std::string& path) {
  return !platform.FileAttributes(path) && !LeftCopies(platform, path).empty();
}

struct SetAside::Pending {
  explicit Pending(SetAside* owner) : undo([owner] { owner->PutBack(); }) {}
  EndRunUndo undo;
};

SetAside::SetAside(Platform& platform, std::string path, std::string aside, bool wasHidden)
    : platform_(platform), path_(std::move(path)), aside_(std::move(aside)), wasHidden_(wasHidden) {
  pending_ = std::make_unique<Pending>(this);
}

SetAside::~SetAside() { PutBack(); }

Result<std::unique_ptr<SetAside>> SetAside::Move(Platform& platform, const std::string& path) {
  // A read-only file is the designer's "do not replace": a move would slip past it.
  const std::optional<std::uint32_t> attributes = platform.FileAttributes(path);
  if (!attributes || (*attributes & (kAttributeReadOnly | kAttributeDirectory)) != 0) {
    return Failure::DeleteRefused(path);
  }
  for (int attempt = 0; attempt < kAsideNames; ++attempt) {
    const std::string aside = AsideName(path, attempt);
    if (platform.FileAttributes(aside)) continue;  // taken, by a file or anything else
    if (!platform.RenameFile(path, aside)) return Failure::DeleteRefused(path);
    platform.SetHidden(aside, true);
    return std::unique_ptr<SetAside>(
        new SetAside(platform, path, aside, (*attributes & kAttributeHidden) != 0));
  }
  return Failure::DeleteRefused(path);
}

void SetAside::Keep() {
  if (done_) return;
  done_ = true;
  pending_.reset();
  // A copy that cannot be deleted stays hidden beside the new file; the new file is what counts.
  IgnoreFailure(DeleteOutputFile(platform_, aside_), "the copy stays hidden; the new file counts");
}

void SetAside::PutBack() {
  if (done_) return;
  done_ = true;
  pending_.reset();
  Platform& platform = platform_;
  // A host that wrote part of a file before failing leaves it in the way of the old one.
  if (platform.FileAttributes(path_)) platform.RemoveFile(path_);
  if (platform.RenameFile(aside_, path_)) platform.SetHidden(path_, wasHidden_);
}

Result<bool> RequestReplacing(Platform& platform, const std::string& path, bool replace,
                              const std::function<bool()>& request) {
  std::unique_ptr<SetAside> old;
  if (replace) {
    Result<std::unique_ptr<SetAside>> moved = SetAside::Move(platform, path);
    if (!moved) return moved.failure();
    old = std::move(moved).value();
  }
  const bool written = request();
  if (old) written ? old->Keep() : old->PutBack();
  return written;
}

}  // namespace quendal
