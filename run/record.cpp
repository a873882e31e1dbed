#include "run/record.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "host/host_automation.h"
#include "messages/messages.h"
#include "naming/text.h"
#include "platform/line_file.h"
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

// The template with the platform's separators.
std::string WithSeparators(const std::string& recordTemplate, char separator) {
  std::string path = recordTemplate;
  if (separator != '\\') std::replace(path.begin(), path.end(), '\\', separator);
  return path;
}

std::string ResultWord(const DocumentOutcome& outcome) {
  switch (outcome.state()) {
    case DocumentOutcome::State::kWritten:
      return "ausgegeben";
    case DocumentOutcome::State::kLeftOut:
      return "ausgelassen";
    case DocumentOutcome::State::kFailed:
      break;
  }
  return "Fehler";
}

// The fields of one line in the header's order, each made safe for the spreadsheet.
std::string Line(std::initializer_list<std::string> fields) {
  std::string line;
  bool first = true;
  for (const std::string& field : fields) {
    if (!first) line += ';';
    line += CsvField(field);
    first = false;
  }
  return line + "\r\n";
}

std::string Format(const char* format, int a, int b, int c) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

}  // namespace

std::optional<std::string> RecordPath(Platform& platform, const std::string& recordTemplate,
                                      const host::HostRef& activeDocument) {
  const char separator = platform.FolderSeparator();
  std::string path = WithSeparators(recordTemplate, separator);
  if (path.find(kDocumentFolder) != std::string::npos) {
    const host::HostResult<std::string> folder = host::GetFolder(activeDocument);
    if (!folder.ok() || folder.value().empty()) return std::nullopt;
    ReplaceAll(path, kDocumentFolder, folder.value());
  }
  if (!IsAbsolute(path, separator)) path = platform.ExecutableFolder() + separator + path;
  return path;
}

std::string RecordPathShown(Platform& platform, const std::string& recordTemplate) {
  const char separator = platform.FolderSeparator();
  std::string path = WithSeparators(recordTemplate, separator);
  // The document's folder is a full path: a template that begins with it is no relative one.
  if (!path.starts_with(kDocumentFolder) && !IsAbsolute(path, separator)) {
    path = platform.ExecutableFolder() + separator + path;
  }
  return path;
}

std::string CsvField(const std::string& text) {
  std::string cell = text;
  // A spreadsheet evaluates such a cell; the "'" makes it text, as spreadsheet makers advise.
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell.front()) != std::string_view::npos) {
    cell.insert(cell.begin(), '\'');
  }
  const bool quote = cell.find_first_of(";\"\r\n") != std::string::npos ||
                     (!cell.empty() && (cell.front() == ' ' || cell.back() == ' '));
  if (!quote) return cell;
  std::string field = "\"";
  for (char c : cell) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

std::string RecordDate(const LocalTime& t) { return Format("%04d-%02d-%02d", t.year, t.month, t.day); }

std::string RecordTime(const LocalTime& t) { return Format("%02d:%02d:%02d", t.hour, t.minute, t.second); }

std::string CauseField(const DocumentOutcome& outcome) {
  if (!outcome.failed() || outcome.failure().cause() == 0) return {};
  char number[16];
  std::snprintf(number, sizeof number, "0x%08X", static_cast<std::uint32_t>(outcome.failure().cause()));
  const std::string& text = outcome.failure().causeText();
  return text.empty() ? std::string(number) : std::string(number) + " " + text;
}

std::string RecordLine(const std::string& date, const std::string& time, const std::string& document,
                       const DocumentOutcome& outcome) {
  std::string message = outcome.failed() ? outcome.failure().OneLine() : std::string();
  if (!outcome.note().empty()) message += (message.empty() ? "" : " – ") + outcome.note();
  return Line({date, time, document, ResultWord(outcome), outcome.picture(), outcome.step(), outcome.pdf(),
               outcome.dxf(), message, CauseField(outcome)});
}

std::string InterruptedRecordLine(const std::string& date, const std::string& time, const std::string& document,
                                  const std::string& reason) {
  return Line({date, time, document, "abgebrochen", "", "", "", "", reason, ""});
}

std::string RecordFileBeside(char separator, const std::string& path, const LocalTime& now) {
  // On Windows "/" parts folders too.
  const bool windows = separator == '\\';
  const std::string::size_type slash = path.find_last_of(windows ? "\\/" : "/");
  const std::string::size_type nameStart = slash == std::string::npos ? 0 : slash + 1;
  std::string::size_type dot = path.rfind('.');
  // A dot that begins the name (".csv") or lies in a folder's name is no extension's.
  if (dot == std::string::npos || dot <= nameStart) dot = path.size();
  return path.substr(0, dot) + " (" + RecordDate(now) + " " +
         Format("%02d-%02d-%02d", now.hour, now.minute, now.second) + ").csv";
}

Record::Record(Platform& platform, std::optional<std::string> path, std::string shown)
    : platform_(&platform),
      enabled_(true), failed_(!path), lost_(!path), path_(path.value_or(std::string())), shown_(std::move(shown)) {
  if (path) shown_ = *path;
}

void Record::Write(const std::string& line, const LocalTime& now) {
  if (!enabled_ || lost_) return;
  // A new record starts with the mark that tells a spreadsheet it is UTF-8, and the header.
  const std::string head = std::string(kUtf8Bom) + kRecordHeader;
  if (!failed_) {
    if (AppendLines(path_, head, line)) return;
    // Held by another program or read-only: tried no further, and this run's lines go into a
    // file of their own beside it rather than nowhere.
    failed_ = true;
    const std::string beside = RecordFileBeside(platform_->FolderSeparator(), path_, now);
    if (AppendLines(beside, head, line)) {
      beside_ = beside;
      return;
    }
  } else if (!beside_.empty() && AppendLines(beside_, head, line)) {
    return;
  }
  lost_ = true;
}

void Record::Add(const std::string& document, const DocumentOutcome& outcome, const LocalTime& now) {
  if (!enabled_) return;
  Write(RecordLine(RecordDate(now), RecordTime(now), document, outcome), now);
}

std::unique_ptr<EndRunUndo> Record::Begin(const std::string& document, const LocalTime& now) {
  if (!enabled_) return nullptr;
  return std::make_unique<EndRunUndo>([this, document, now] {
    Write(InterruptedRecordLine(RecordDate(now), RecordTime(now), document, EndingReason()), now);
  });
}

void Record::TellFailure() const {
  if (!failed_) return;
  if (beside_.empty()) {
    ShowRecordUnwritable(*platform_, shown_);
  } else {
    ShowRecordWrittenBeside(*platform_, shown_, beside_);
  }
}

}  // namespace quendal
