// Why something could not be done: one small value that knows its message. Routines below run/
// return these instead of showing anything; the run decides whether a failure is shown and ends
// the run, or becomes one document's outcome in a batch.
#pragma once

#include <cstdint>
#include <string>

#include "messages/messages.h"

namespace quendal {

class Failure {
 public:
  enum class Kind {
    kSettingsUnreadable,  // detail: the settings file's path
    kInvalidNumber,       // detail: the key and its text as read, e.g. "Höhe = abc"
    kInvalidValue,        // detail: section, key and text, e.g. "[Allgemein] Umfang = alle"
    kDocumentNotSaved,
    kPropertyMissing,  // detail: the placeholder's name
    kDeleteRefused,    // detail: the file's path
    kFileMissing,      // detail: the document's path
    kOpenRefused,      // detail: the document's path
    kFilesNotWritten,  // detail: each file not written, CR LF between them
    kOutputTaken,      // detail: the file; other: the document it is claimed for
    kPartsUnreadable,  // detail: the assembly's full name
    kAssemblyTooDeep,  // detail: the first document left out
    kDocumentUnreadable,  // index and count: its place in the documents collection
    kNoFlatPattern,    // detail: the sheet-metal document's path
    kFolderMissing,    // detail: the folder a folder scope names
  };

  static Failure SettingsUnreadable(std::string path) { return {Kind::kSettingsUnreadable, std::move(path)}; }
  static Failure InvalidNumber(std::string line) { return {Kind::kInvalidNumber, std::move(line)}; }
  static Failure InvalidValue(std::string line) { return {Kind::kInvalidValue, std::move(line)}; }
  static Failure DocumentNotSaved() { return {Kind::kDocumentNotSaved, {}}; }
  static Failure PropertyMissing(std::string name) { return {Kind::kPropertyMissing, std::move(name)}; }
  static Failure DeleteRefused(std::string path) { return {Kind::kDeleteRefused, std::move(path)}; }
  static Failure FileMissing(std::string path) { return {Kind::kFileMissing, std::move(path)}; }
  static Failure OpenRefused(std::string path) { return {Kind::kOpenRefused, std::move(path)}; }
  static Failure FilesNotWritten(std::string files) { return {Kind::kFilesNotWritten, std::move(files)}; }
  static Failure OutputTaken(std::string path, std::string firstDocument) {
    Failure failure(Kind::kOutputTaken, std::move(path));
    failure.other_ = std::move(firstDocument);
    return failure;
  }
  static Failure PartsUnreadable(std::string assembly) { return {Kind::kPartsUnreadable, std::move(assembly)}; }
  static Failure AssemblyTooDeep(std::string firstLeftOut) {
    return {Kind::kAssemblyTooDeep, std::move(firstLeftOut)};
  }
  static Failure DocumentUnreadable(int index, int count) {
    Failure failure(Kind::kDocumentUnreadable, {});
    failure.index_ = index;
    failure.count_ = count;
    return failure;
  }
  static Failure NoFlatPattern(std::string path) { return {Kind::kNoFlatPattern, std::move(path)}; }
  static Failure FolderMissing(std::string folder) { return {Kind::kFolderMissing, std::move(folder)}; }

  Kind kind() const { return kind_; }
  const std::string& detail() const { return detail_; }

  // The host's error number behind a failure the host caused, and its text where it gave one;
  // 0 and empty for any other. The message stays the kind's own.
  Failure WithCause(std::int32_t number, std::string text) && {
    cause_ = number;
    causeText_ = std::move(text);
    return std::move(*this);
  }
  std::int32_t cause() const { return cause_; }
  const std::string& causeText() const { return causeText_; }

  // Whether a run of one document ends at once after this message (exit status 1) rather than
  // after the pass (exit status 2).
  bool EndsRun() const;
  // Shows the message box this failure has alone.
  void Show(Platform& platform) const;
  // The text of that message on one line, for a list of several documents.
  std::string OneLine() const;
  // That message: text, icon and caption.
  Message ItsMessage() const;

  friend bool operator==(const Failure&, const Failure&) = default;

 private:
  Failure(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}
  Kind kind_;
  std::string detail_;
  std::string other_;
  int index_ = 0, count_ = 0;
  std::int32_t cause_ = 0;
  std::string causeText_;
};

}  // namespace quendal
