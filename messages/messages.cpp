/*
 * Builds the German texts shown to the user and passes them to the platform. Functions that return
 * a Message show nothing, so a failure or an ending run can reuse the same text on one line; the
 * Show functions all end in ShowMessage, which settles the caption. EndRun ties this to the
 * pending work: it has that work undone, tells the user and ends the process. Nothing here keeps
 * state of its own.
 */
#include "messages/messages.h"

#include <cstdlib>

#include "messages/end_run_undo.h"

namespace quendal {
namespace {
constexpr char kErrorCaption[] = "FEHLER in Quendal";

// The text an end of the run shows, on one line, for the pending work that notes why it was cut
// short. Only the ends below have a message of their own.
std::string EndingText(void (*tell)(Platform&)) {
  // The function's address is the key. A wrapper or lambda around ShowHostLost would not match and
  // would leave the reason empty, as a null tell does. A new ending with its own message needs a
  // line here as well.
  if (tell == ShowHostLost) return OnOneLine(HostLostMessage().text);
  if (tell == ShowHostNotAnswering) return OnOneLine(HostNotAnsweringMessage().text);
  if (tell == ShowOutOfMemory) return OnOneLine(OutOfMemoryMessage().text);
  return std::string();
}

}  // namespace

// An empty caption stands for kProgramTitle. The messages below that give {} as their caption rely
// on this, so a Message passed to the platform directly would lose its title.
void ShowMessage(Platform& platform, const std::string& text, Icon icon, const std::string& caption) {
  platform.ShowMessage(text, icon, caption.empty() ? std::string(kProgramTitle) : caption);
}

// Ends the run with kExitEndRun and does not come back to the caller. A null tell is allowed and
// ends it without a box.
void EndRun(Platform& platform, void (*tell)(Platform&)) {
  // This has to come first: EndProcess does not return, so the routines whose frames hold the
  // pending pieces get no later chance to put their work back.
  UndoPendingWork(EndingText(tell));
  if (tell) tell(platform);
  platform.EndProcess(kExitEndRun);
  std::abort();  // not reached: EndProcess does not return
}

// Splits the text at each CR or LF, trims spaces from both ends of every piece, drops empty pieces
// and joins the rest with one space. "Datei: ", CR LF, CR LF, "a.par" becomes "Datei: a.par": the
// three empty pieces between the line ends add nothing. Spaces inside a piece stay as they are,
// and tabs are not trimmed.
std::string OnOneLine(const std::string& text) {
  std::string line, piece;
  auto flush = [&] {
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    // A piece of nothing but spaces is already empty by now, so the search finds nothing and no
    // stray separator is added.
    std::string::size_type start = piece.find_first_not_of(' ');
    if (start != std::string::npos) {
      if (!line.empty()) line += ' ';
      line += piece.substr(start);
    }
    piece.clear();
  };
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      flush();
    } else {
      piece += c;
    }
  }
  // The last piece usually has no line end after it and would be lost without this call.
  flush();
  return line;
}

void ShowHostNotRunning(Platform& platform) {
  ShowMessage(
      platform,
      "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
      "Makro nochmals!",
      Icon::kInformation, "Mirolt, Hinweis");
}

void ShowNoActiveDocument(Platform& platform) {
  ShowMessage(platform, "Kein SE Document aktiv!", Icon::kInformation, "Mirolt erstellen, Hinweis");
}

// Kept apart from ShowHostLost so that EndingText can give the pending work the same words the box
// shows.
Message HostLostMessage() {
  return {"Die Verbindung zu SOLID EDGE ist abgebrochen.", Icon::kCritical, kErrorCaption};
}

void ShowHostLost(Platform& platform) { Show(platform, HostLostMessage()); }

Message HostNotAnsweringMessage() {
  return {std::string("SOLID EDGE antwortet nicht.") + kCrLf + kCrLf +
              "Schließen Sie offene Dialoge in SOLID EDGE und starten Sie das Makro nochmals.",
          Icon::kExclamation, kErrorCaption};
}

void ShowHostNotAnswering(Platform& platform) { Show(platform, HostNotAnsweringMessage()); }

void Show(Platform& platform, const Message& message) {
  ShowMessage(platform, message.text, message.icon, message.caption);
}

// The section is added here, so line holds just the key and its text: "Höhe = abc" is shown as
// "[JPG] Höhe = abc". InvalidValueMessage adds no section, and its line must bring its own.
Message InvalidNumberMessage(const std::string& line) {
  return {std::string("Ungültiger Zahlenwert in Torvane.ini") + kCrLf + kCrLf + "[JPG] " + line,
          Icon::kExclamation, kErrorCaption};
}

Message InvalidValueMessage(const std::string& line) {
  return {std::string("Ungültiger Wert in Torvane.ini") + kCrLf + kCrLf + line, Icon::kExclamation,
          kErrorCaption};
}

Message SettingsUnreadableMessage(const std::string& path) {
  return {std::string("Torvane.ini kann nicht gelesen werden:") + kCrLf + path, Icon::kExclamation,
          kErrorCaption};
}

Message DocumentNotSavedMessage() {
  return {"Fehler - Datei noch NICHT gespeichert!", Icon::kInformation, "Mirolt"};
}

Message PropertyMissingMessage(const std::string& name) {
  return {std::string("Eigenschaft") + kCrLf + kCrLf + name + kCrLf + kCrLf + "NICHT in Datei vorhanden!",
          Icon::kExclamation, kErrorCaption};
}

Message DeleteRefusedMessage(const std::string& path) {
  return {std::string("Fehler bei Überschreiben Datei") + kCrLf + kCrLf + path + kCrLf + kCrLf +
              "Datei ev. gerade geöffnet oder scheibgeschützt!",
          Icon::kExclamation, "Quendal"};
}

Message FileMissingMessage(const std::string& path) {
  return {std::string("Datei nicht vorhanden: ") + kCrLf + path, Icon::kCritical, {}};
}

Message OpenRefusedMessage(const std::string& path) {
  return {std::string("Fehler bei Öffnen Datei: ") + kCrLf + path, Icon::kCritical, {}};
}

// files may hold several paths with CR LF between them; they are shown as they come, one below the
// other.
Message FilesNotWrittenMessage(const std::string& files) {
  return {std::string("Fehler bei Speichern Datei: ") + kCrLf + files, Icon::kCritical, {}};
}

Message NoFlatPatternMessage(const std::string& path) {
  return {std::string("Keine Abwicklung vorhanden: ") + kCrLf + path, Icon::kExclamation, "Quendal"};
}

Message FolderMissingMessage(const std::string& folder) {
  return {"Ordner nicht vorhanden: " + folder, Icon::kExclamation, "Quendal"};
}

void ShowNoDocumentsIn(Platform& platform, const std::string& folder) {
  ShowMessage(platform, "Keine Dokumente in: " + folder, Icon::kInformation, "Quendal");
}

std::string NoFileForDocumentTypeNote() { return "keine Datei für diesen Dokumenttyp"; }

std::string ViewNotRestoredNote() { return "Ansicht nicht wiederhergestellt"; }


Message OutOfMemoryMessage() { return {"Nicht genug Arbeitsspeicher für Quendal.", Icon::kCritical, kErrorCaption}; }

void ShowOutOfMemory(Platform& platform) { Show(platform, OutOfMemoryMessage()); }

// index is printed unchanged, so callers count from 1: 2, 5 and "a.par" give "Quendal: 2 von 5 –
// a.par".
std::string ProgressText(int index, int count, const std::string& fileName) {
  return "Quendal: " + std::to_string(index) + " von " + std::to_string(count) + " – " + fileName;
}

// With 3 written, 5 in all and 1 left out, the second line reads "3 von 5 Dokumenten, 1
// ausgelassen". The numbers are not checked against each other, and a leftOut of 0 adds nothing.
std::string BatchStatusText(const std::string& date, const std::string& time, int written, int count,
                            int leftOut) {
  std::string text = "Ausdruck gespeichert: " + date + " - " + time + kCrLf + std::to_string(written) +
                     " von " + std::to_string(count) + " Dokumenten";
  if (leftOut > 0) text += ", " + std::to_string(leftOut) + " ausgelassen";
  return text;
}

// failed counts all the documents that failed, while listed may hold just the first of them; the
// last line makes up the difference. With 12 failed and 10 listed it reads "… und 2 weitere".
void ShowNotExported(Platform& platform, int failed, int count, const std::vector<NotExported>& listed) {
  std::string text = "Nicht ausgegeben: " + std::to_string(failed) + " von " + std::to_string(count) +
                     " Dokumenten" + kCrLf + kCrLf;
  // Empty for the first entry, because the heading already ends in a blank line.
  std::string separator;
  for (const NotExported& n : listed) {
    // An open document that could not be read has no name to show: its reason says which.
    text += separator + (n.document.empty() ? std::string() : OnOneLine(n.document) + kCrLf) + n.reason;
    separator = kCrLf;
  }
  // The size is made signed before subtracting, so a list longer than failed gives a negative
  // number and no closing line.
  const int more = failed - static_cast<int>(listed.size());
  if (more > 0) text += separator + "… und " + std::to_string(more) + " weitere";
  ShowMessage(platform, text, Icon::kExclamation, "Quendal");
}

void ShowRecordUnwritable(Platform& platform, const std::string& path) {
  ShowMessage(platform, std::string("Protokoll kann nicht geschrieben werden:") + kCrLf + path,
              Icon::kExclamation, "Quendal");
}

void ShowRecordWrittenBeside(Platform& platform, const std::string& path, const std::string& beside) {
  ShowMessage(platform,
              std::string("Protokoll kann nicht geschrieben werden:") + kCrLf + path + kCrLf + kCrLf +
                  "Die Zeilen dieses Laufs stehen in:" + kCrLf + beside,
              Icon::kExclamation, "Quendal");
}

// Builds one text from blocks with a blank line between them: notes on the settings, then each
// listed document with its folder and files. count is the number of documents altogether, of which
// listed may show fewer.
void ShowPreview(Platform& platform, int count, const std::vector<PreviewDocument>& listed,
                 const PreviewSettingsNotes& notes) {
  std::string text;
  if (notes.fileMissing) text += "Torvane.ini fehlt – es gelten die Vorgaben";
  if (!notes.unread.empty()) {
    if (!text.empty()) text += std::string(kCrLf) + kCrLf;
    text += "Diese Einträge in Torvane.ini liest Quendal nicht:";
    for (const std::string& entry : notes.unread) text += kCrLf + OnOneLine(entry);
  }
  for (const PreviewDocument& d : listed) {
    // Without settings notes the first document opens the text, and the check keeps blank lines
    // from appearing above it.
    if (!text.empty()) text += std::string(kCrLf) + kCrLf;
    // A document with a reason is shown with that reason alone; its folder and files are skipped.
    // It still counts as listed in the sum at the end.
    if (!d.reason.empty()) {
      text += (d.document.empty() ? std::string() : OnOneLine(d.document) + kCrLf) + d.reason;
      continue;
    }
    text += OnOneLine(d.document);
    text +=
        std::string(kCrLf) + "Ordner: " + OnOneLine(d.folder) + (d.folderMissing ? " (wird angelegt)" : "");
    for (const PreviewFile& f : d.files) {
      text += kCrLf + OnOneLine(f.path);
      // Each note but kNew says what happens to a file that already exists. There is no default
      // label, so a compiler that checks enum switches can report a note without a text.
      switch (f.note) {
        case PreviewNote::kNew:
          break;
        case PreviewNote::kReplaced:
          text += " (vorhanden – wird ersetzt)";
          break;
        case PreviewNote::kLeavesOut:
          text += " (vorhanden – Dokument wird ausgelassen)";
          break;
        case PreviewNote::kFileLeftOut:
          text += " (vorhanden – wird ausgelassen)";
          break;
        case PreviewNote::kOverwritten:
          text += " (vorhanden – wird überschrieben)";
          break;
        case PreviewNote::kCannotReplace:
          text += " (vorhanden – schreibgeschützt, wird nicht ersetzt)";
          break;
      }
    }
  }
  // For a count of 5 with 3 listed, the text closes with "… und 2 weitere"; when all are listed,
  // nothing is added.
  const int more = count - static_cast<int>(listed.size());
  if (more > 0) text += std::string(kCrLf) + kCrLf + "… und " + std::to_string(more) + " weitere";
  ShowMessage(platform, text, Icon::kInformation, "Quendal – Probelauf");
}

// Opens with the same words as BatchStatusText, but the second line names the one picture instead
// of the numbers.
std::string SavedStatusText(const std::string& date, const std::string& time, const std::string& picture) {
  return "Ausdruck gespeichert: " + date + " - " + time + kCrLf + picture;
}

Message OutputTakenMessage(const std::string& path, const std::string& firstDocument) {
  return {"Ausgabe doppelt: " + path + " (schon für " + firstDocument + ")", Icon::kCritical, {}};
}

Message PartsUnreadableMessage(const std::string& assembly) {
  return {"Teile der Baugruppe nicht lesbar: " + assembly, Icon::kCritical, {}};
}

// The depth in the text comes from kAssemblyLevels, so changing that constant changes the message
// with it.
Message AssemblyTooDeepMessage(const std::string& firstLeftOut) {
  return {"Baugruppe tiefer als " + std::to_string(kAssemblyLevels) + " Ebenen, nicht ausgegeben: " + firstLeftOut,
          Icon::kCritical, {}};
}

Message DocumentUnreadableMessage(int index, int count) {
  return {"Dokument " + std::to_string(index) + " von " + std::to_string(count) + " nicht lesbar", Icon::kCritical,
          {}};
}

void ShowOpenDocumentsUnreadable(Platform& platform) {
  ShowMessage(platform, "Die offenen Dokumente können nicht gelesen werden.", Icon::kExclamation, "Quendal");
}

// Unlike BatchStatusText this carries no date or time and stays on one line: 4 documents with 1
// left out give "Quendal: 0 von 4 Dokumenten ausgegeben, 1 ausgelassen".
std::string NoneExportedStatusText(int count, int leftOut) {
  std::string text = "Quendal: 0 von " + std::to_string(count) + " Dokumenten ausgegeben";
  if (leftOut > 0) text += ", " + std::to_string(leftOut) + " ausgelassen";
  return text;
}

}  // namespace quendal
