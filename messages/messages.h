// Every text the program says to the user, one function per message, and the two ways a run
// ends after one: the message box itself and the immediate end of the program.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace quendal {

inline constexpr char kProgramTitle[] = "Quendal";
inline constexpr char kCrLf[] = "\r\n";

// Exit statuses.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitEndRun = 1;
inline constexpr int kExitPassMessage = 2;  // the pass ended with a message that does not end the run

// A modal message box on platform; an empty caption gives the program's title.
void ShowMessage(Platform& platform, const std::string& text, Icon icon, const std::string& caption = {});
// Ends the whole program at once with kExitEndRun. Nothing after the call runs. Pending work is
// undone first (an old picture moved aside is back), then tell, when given, shows why the run
// ends: the designer's files are as they were while the message is on the screen.
[[noreturn]] void EndRun(Platform& platform, void (*tell)(Platform&) = nullptr);

// Attachment.
void ShowHostNotRunning(Platform& platform);
void ShowNoActiveDocument(Platform& platform);
// The host went away after the attachment.
void ShowHostLost(Platform& platform);
// The host turned calls away for too long after the attachment (busy for good).
void ShowHostNotAnswering(Platform& platform);
// The messages a Failure (messages/failure.h) shows: text, icon and caption, built here so that
// every German text stays in this room.
struct Message {
  std::string text;
  Icon icon;
  std::string caption;  // empty: the program's title
};
void Show(Platform& platform, const Message& message);
// Settings. line is the key and its text as read, e.g. "Höhe = abc".
Message InvalidNumberMessage(const std::string& line);
// line: section, key and text as read, e.g. "[Allgemein] Umfang = alle".
Message InvalidValueMessage(const std::string& line);
Message SettingsUnreadableMessage(const std::string& path);
// Naming.
Message DocumentNotSavedMessage();
Message PropertyMissingMessage(const std::string& name);
// Files and the export pass.
Message DeleteRefusedMessage(const std::string& path);
Message FileMissingMessage(const std::string& path);
Message OpenRefusedMessage(const std::string& path);
// files: each file the host did not write, in the order they were requested.
Message FilesNotWrittenMessage(const std::string& files);
// A sheet-metal document without a flat pattern, whose DXF is asked for.
Message NoFlatPatternMessage(const std::string& path);
// The folder of a folder scope does not exist or cannot be read.
Message FolderMissingMessage(const std::string& folder);
// A folder scope's folder holds no document (the run ends normally).
void ShowNoDocumentsIn(Platform& platform, const std::string& folder);
// Notes of a document's line in the record: the kinds asked for leave nothing for its type; the
// designer's view could not be read or put back.
std::string NoFileForDocumentTypeNote();
std::string ViewNotRestoredNote();
// The run itself.
void ShowOutOfMemory(Platform& platform);
// The messages of the three ends above, as their Show functions show them.
Message HostLostMessage();
Message HostNotAnsweringMessage();
Message OutOfMemoryMessage();

// A message's text on one line: its lines joined by one space, blank lines and the blanks at
// the ends of each line dropped.
std::string OnOneLine(const std::string& text);

// A batch: the progress before each document, its last status text, the one message that lists
// the documents not exported, and the record that could not be written.
std::string ProgressText(int index, int count, const std::string& fileName);
std::string BatchStatusText(const std::string& date, const std::string& time, int written, int count,
                            int leftOut);
struct NotExported {
  std::string document;  // its full name
  std::string reason;    // the text of its message, on one line
};
// failed: how many of count failed; listed: the first of them (at most ten), in run order.
void ShowNotExported(Platform& platform, int failed, int count, const std::vector<NotExported>& listed);
inline constexpr int kNotExportedListed = 10;
void ShowRecordUnwritable(Platform& platform, const std::string& path);
// The record could not be opened, and the run's lines went into the file beside it.
void ShowRecordWrittenBeside(Platform& platform, const std::string& path, const std::string& beside);

// A preview ("Probelauf"): for each document its output folder and the files it would request,
// or the reason it could not be named.
// kLeavesOut: the document is left out; kFileLeftOut: this file, while the document goes on;
// kCannotReplace: a read-only file the policy would replace.
enum class PreviewNote { kNew, kReplaced, kLeavesOut, kFileLeftOut, kOverwritten, kCannotReplace };
struct PreviewFile {
  std::string path;
  PreviewNote note = PreviewNote::kNew;
};
struct PreviewDocument {
  std::string document;  // its full name
  std::string reason;    // when it could not be named: its message on one line
  std::string folder;
  bool folderMissing = false;
  std::vector<PreviewFile> files;
};
// What a preview says of the settings file itself, before the documents.
struct PreviewSettingsNotes {
  bool fileMissing = false;         // there is none: the defaults hold
  std::vector<std::string> unread;  // what it holds that is never read, as "[Allgemien]"
};
// count: every document of the run; listed: the first of them (at most twenty).
void ShowPreview(Platform& platform, int count, const std::vector<PreviewDocument>& listed,
                 const PreviewSettingsNotes& notes = {});
inline constexpr int kPreviewListed = 20;

// The status text posted in the CAD application after both files were written.
std::string SavedStatusText(const std::string& date, const std::string& time, const std::string& picture);

// A batch's listing and its outputs. path: a file a later document of the run would write,
// claimed already for firstDocument (its full name).
Message OutputTakenMessage(const std::string& path, const std::string& firstDocument);
// assembly: the full name of an assembly whose placed documents could not all be read.
Message PartsUnreadableMessage(const std::string& assembly);
// How many levels of sub-assemblies a batch follows below the active document.
inline constexpr int kAssemblyLevels = 64;
// firstLeftOut: the first document placed deeper than an assembly's levels are followed.
Message AssemblyTooDeepMessage(const std::string& firstLeftOut);
// index: the open document's place in the documents collection, count: how many it holds.
Message DocumentUnreadableMessage(int index, int count);
// The documents collection of an Offen run cannot be read (the run ends before anything is
// written).
void ShowOpenDocumentsUnreadable(Platform& platform);
// A batch's last status text when it wrote no document: leftOut of count were left out.
std::string NoneExportedStatusText(int count, int leftOut);

}  // namespace quendal
