#include "run/record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "host/host_automation.h"
#include "naming/text.h"
#include "platform/file_checks.h"
#include "platform/platform.h"

namespace quendal {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr char kDocumentFolder[] = "%{Dateipfad}";

bool IsAbsolute(const std::string& path, char separator) {
  if (separator == '/') return !path.empty() && path[0] == '/';
  // A drive ("C:\", also "C:" alone, which names the drive's current folder).
  const bool drive = path.size() >= 2 && path[1] == ':' &&
                     ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  // A leading backslash names the current drive's root, a double one a network share.
  return drive || (!path.empty() && path[0] == '\\');
}

std::string ResultWord(const DocumentOutcome& outcome) {
  switch (outcome.state()) {
    case DocumentOutcome::State::kWritten:
      return "ausgegeben";
    case DocumentOutcome::State::kLeftOut:
      return "ausgelassen";
    case DocumentOutcome::State::kFailed:
    case DocumentOutcome::State::kPreviewed:
      break;
  }
  return "Fehler";
}

}  // namespace

std::optional<std::string> RecordPath(const std::string& recordTemplate,
                                      const host::HostRef& activeDocument) {
  Platform& platform = CurrentPlatform();
  const char separator = platform.FolderSeparator();
  std::string path = recordTemplate;
  if (separator != '\\') std::replace(path.begin(), path.end(), '\\', separator);
  if (path.find(kDocumentFolder) != std::string::npos) {
    const host::HostResult<std::string> folder = host::GetFolder(activeDocument);
    if (!folder.ok() || folder.value().empty()) return std::nullopt;
    ReplaceAll(path, kDocumentFolder, folder.value());
  }
  if (!IsAbsolute(path, separator)) path = platform.ExecutableFolder() + separator + path;
  return path;
}

std::string CsvField(const std::string& text) {
  const bool quote = text.find_first_of(";\"\r\n") != std::string::npos ||
                     (!text.empty() && (text.front() == ' ' || text.back() == ' '));
  if (!quote) return text;
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string CauseField(const DocumentOutcome& outcome) {
  if (!outcome.failed() || outcome.failure().cause() == 0) return {};
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<std::uint32_t>(outcome.failure().cause()));
  const std::string& text = outcome.failure().causeText();
  return text.empty() ? std::string(number) : std::string(number) + " " + text;
}

std::string RecordLine(const std::string& date, const std::string& time, const std::string& document,
                       const DocumentOutcome& outcome) {
  const std::string message = outcome.failed() ? outcome.failure().OneLine() : std::string();
  return CsvField(date) + ";" + CsvField(time) + ";" + CsvField(document) + ";" + ResultWord(outcome) + ";" +
         CsvField(outcome.picture()) + ";" + CsvField(outcome.step()) + ";" + CsvField(outcome.pdf()) + ";" +
         CsvField(message) + ";" + CsvField(CauseField(outcome)) + "\r\n";
}

Record::Record(std::optional<std::string> path, std::string shown)
    : enabled_(true), failed_(!path), path_(path.value_or(std::string())), shown_(std::move(shown)) {
  if (path) shown_ = *path;
}

void Record::Add(const std::string& document, const DocumentOutcome& outcome) {
  if (!enabled_ || failed_) return;
  Platform& platform = CurrentPlatform();
  const LocalTime now = platform.Now();
  std::string bytes;
  // A new record starts with the mark that tells a spreadsheet it is UTF-8, and the header.
  if (!FileExists(path_)) bytes = std::string(kUtf8Bom) + kRecordHeader;
  bytes += RecordLine(platform.ShortDate(now), platform.TimeText(now), document, outcome);
  if (!platform.AppendToFile(path_, bytes)) failed_ = true;
}

}  // namespace quendal
