// The record of a run ("Protokoll"): one line per document, appended as soon as the document is
// done, so that a run that ends early keeps what it did. CSV as a German spreadsheet opens it:
// UTF-8 with a byte order mark when the file is made, ";" between fields, CR LF.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "export/export_document.h"
#include "host/host_ref.h"
#include "messages/end_run_undo.h"
#include "platform/platform.h"

namespace quendal {

// The record's path from its template: "%{Dateipfad}" is the active document's folder; a path
// that is still relative is relative to the executable's folder. Nothing when the template needs
// the folder of an active document that was never saved, or one the host cannot report.
std::optional<std::string> RecordPath(Platform& platform, const std::string& recordTemplate,
                                      const host::HostRef& activeDocument);
// The record as it would be named for an active document whose folder is not known: the
// template with the platform's separators, beside the executable when relative, "%{Dateipfad}"
// left standing for the folder.
std::string RecordPathShown(Platform& platform, const std::string& recordTemplate);

// One field: quoted, with its quotes doubled, when it holds a ";", a quote, a line break or a blank
// at either end; one that a spreadsheet would take for a formula (it begins with "=", "+", "-",
// "@", a tab or CR) gets a leading "'" first.
std::string CsvField(const std::string& text);

// Date and time as the record writes them, whatever the user's locale: 2026-12-22 and 09:05:07.
std::string RecordDate(const LocalTime& t);
std::string RecordTime(const LocalTime& t);

// The line of one document, CR LF at its end.
std::string RecordLine(const std::string& date, const std::string& time, const std::string& document,
                       const DocumentOutcome& outcome);
// The line of a document whose pass the end of the run cut short; reason: the message that ended
// it, on one line.
std::string InterruptedRecordLine(const std::string& date, const std::string& time, const std::string& document,
                                  const std::string& reason);

// The cause of a failure the host caused: its error number as 0x8XXXXXXX and the host's text after
// it, where it gave one; empty for any other outcome.
std::string CauseField(const DocumentOutcome& outcome);

inline constexpr char kRecordHeader[] = "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n";

// Where the lines of a run go when its record cannot be opened: a file of the run's own beside
// it, "Protokoll (2026-12-22 09-05-07).csv" for "Protokoll.csv"; separator is the platform's.
std::string RecordFileBeside(char separator, const std::string& path, const LocalTime& now);

class Record {
 public:
  // No record: nothing is written.
  Record() = default;
  // A record at path, written and told of on platform; shown is the path the designer is told of
  // when it cannot be formed.
  Record(Platform& platform, std::optional<std::string> path, std::string shown);

  // Appends the line of one document, dated now (the pass's clock reading).
  void Add(const std::string& document, const DocumentOutcome& outcome, const LocalTime& now);
  // The pass of document begins, at now: while the returned piece lives, an end of the run gives
  // the document its line ("abgebrochen" and the message that ends the run) before the process
  // ends.
  [[nodiscard]] std::unique_ptr<EndRunUndo> Begin(const std::string& document, const LocalTime& now);

  // Whether the record was asked for and could not be written in full at its path.
  bool failed() const { return failed_; }
  const std::string& shownPath() const { return shown_; }
  // The file beside it that took this run's lines instead; empty when there is none.
  const std::string& writtenBeside() const { return beside_; }
  // Tells, once at the end, of a record that failed: its path, and where its lines went.
  void TellFailure() const;

 private:
  void Write(const std::string& line, const LocalTime& now);

  Platform* platform_ = nullptr;
  bool enabled_ = false;
  bool failed_ = false;
  bool lost_ = false;  // neither the record nor a file beside it took a line: nothing more is tried
  std::string path_, shown_, beside_;
};

}  // namespace quendal
