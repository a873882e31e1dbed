/*
 * Splits UTF-8 file names as plain text, and checks, reads and writes files on disk. The splitting
 * helpers share one separator search that takes both slashes on every platform. Disk queries pass
 * an error_code, so a failed query reads as "no" and not as an exception. Replacing a file goes
 * through a caller's callback that fills a temporary file, which is then renamed over the target.
 */
#include "standin/paths.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace quendal::standin {
namespace fs = std::filesystem;

namespace {
std::size_t LastSeparator(const std::string& s) { return s.find_last_of("/\\"); }
}  // namespace

std::string LastComponent(const std::string& fullName) {
  const std::size_t pos = LastSeparator(fullName);
  return pos == std::string::npos ? fullName : fullName.substr(pos + 1);
}

std::string FolderPart(const std::string& fullName) {
  const std::size_t pos = LastSeparator(fullName);
  // Both "a.stp" and "/a.stp" give an empty folder, so the result cannot tell a bare name from one
  // in the root.
  return pos == std::string::npos ? std::string() : fullName.substr(0, pos);
}

std::string LowerExtension(const std::string& fileName) {
  const std::string name = LastComponent(fileName);
  // Searching only the last component keeps a dot in a folder name out: "v1.2/part" has no
  // extension, while "v1.2/part.STEP" gives ".step".
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos) return {};
  std::string ext = name.substr(dot);
  for (char& c : ext) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return ext;
}

bool ReadWholeFile(const std::string& path, std::string& text) {
  std::error_code ec;
  const fs::path p = PathFromUtf8(path);
  if (!fs::is_regular_file(p, ec)) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // An empty file still succeeds with empty text: inserting no characters sets failbit on buffer,
  // not on in.
  buffer << in.rdbuf();
  if (in.bad()) return false;
  text = std::move(buffer).str();
  return true;
}

bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(PathFromUtf8(path), ec);
}

std::string GeometryFileProblem(const std::string& file) {
  const std::string ext = LowerExtension(file);
  if (ext != ".brep" && ext != ".stp" && ext != ".step")
    return "is neither a BREP (.brep) nor a STEP (.stp, .step) file";
  if (!IsRegularFile(file)) return "does not exist";
  return "";
}

bool ParentFolderExists(const std::string& fileName) {
  if (fileName.empty()) return false;
  std::error_code ec;
  const fs::path parent = PathFromUtf8(fileName).parent_path();
  // A bare name such as "a.stp" has no parent path and passes without a disk query.
  if (parent.empty()) return true;
  return fs::is_directory(parent, ec);
}

bool WriteFileReplacing(const std::string& fileName,
                        const std::function<bool(const fs::path& temp, std::string& error)>& write,
                        std::string& error) {
  // The counter separates calls within one process, threads included; the salt makes clashes
  // between processes unlikely.
  static std::atomic<unsigned> counter{0};
  static const unsigned salt = std::random_device{}();
  const fs::path target = PathFromUtf8(fileName);
  // A short name of its own in the target's folder: the target's name lengthened would be refused
  // for a target already as long as a file name may be.
  const fs::path temp = target.parent_path() / PathFromUtf8(".standin-" + std::to_string(salt) + "-" +
                                                            std::to_string(counter++) + ".tmp");

  std::error_code ec;
  if (!write(temp, error)) {
    fs::remove(temp, ec);
    return false;
  }
  fs::rename(temp, target, ec);
  if (ec) {
    // The message is taken before the cleanup, because remove overwrites ec.
    error = "cannot replace the file: " + ec.message();
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

bool WriteWholeFile(const fs::path& path, const std::string& content, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // Closing flushes buffered data, so the check below also catches a late write failure, as well
  // as a failed open.
  out.close();
  if (!out) {
    error = "write failed";
    return false;
  }
  return true;
}

}  // namespace quendal::standin
