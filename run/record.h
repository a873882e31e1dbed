// The record of a run ("Protokoll"): one line per document, appended as soon as the document is
// done, so that a run that ends early keeps what it did. CSV as a German spreadsheet opens it:
// UTF-8 with a byte order mark when the file is made, ";" between fields, CR LF.
#pragma once

#include <optional>
#include <string>

#include "export/export_document.h"
#include "host/host_ref.h"

namespace quendal {

// The record's path from its template: "%{Dateipfad}" is the active document's folder; a path
// that is still relative is relative to the executable's folder. Nothing when the template needs
// the folder of an active document that was never saved, or one the host cannot report.
std::optional<std::string> RecordPath(const std::string& recordTemplate, const host::HostRef& activeDocument);

// One field: quoted, with its quotes doubled, when it holds a ";", a quote, a line break or a blank
// at either end.
std::string CsvField(const std::string& text);

// The line of one document, CR LF at its end.
std::string RecordLine(const std::string& date, const std::string& time, const std::string& document,
                       const DocumentOutcome& outcome);

// The cause of a failure the host caused: its error number as 0x8XXXXXXX and the host's text after
// it, where it gave one; empty for any other outcome.
std::string CauseField(const DocumentOutcome& outcome);

inline constexpr char kRecordHeader[] = "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;Meldung;Ursache\r\n";

class Record {
 public:
  // No record: nothing is written.
  Record() = default;
  // A record at path; shown is the path the designer is told of when it cannot be written.
  Record(std::optional<std::string> path, std::string shown);

  // Appends the line of one document. After the first failure nothing more is tried.
  void Add(const std::string& document, const DocumentOutcome& outcome);
  // Whether the record was asked for and could not be written in full.
  bool failed() const { return failed_; }
  const std::string& shownPath() const { return shown_; }

 private:
  bool enabled_ = false;
  bool failed_ = false;
  std::string path_, shown_;
};

}  // namespace quendal
