#include "messages/messages.h"

#include <cstdlib>

namespace quendal {
namespace {
constexpr char kErrorCaption[] = "FEHLER in Quendal";
}  // namespace

void ShowMessage(const std::string& text, Icon icon, const std::string& caption) {
  CurrentPlatform().ShowMessage(text, icon, caption.empty() ? std::string(kProgramTitle) : caption);
}

void EndRun() {
  CurrentPlatform().EndProcess(kExitEndRun);
  std::abort();  // not reached: EndProcess does not return
}

void ShowHostNotRunning() {
  ShowMessage(
      "SOLID EDGE nicht geöffnet! Starten Sie SOLID EDGE erneut, öffnen Sie eine Datei und Starten Sie das "
      "Makro nochmals!",
      Icon::kInformation, "Mirolt, Hinweis");
}

void ShowNoActiveDocument() { ShowMessage("Kein SE Document aktiv!", Icon::kInformation, "Mirolt erstellen, Hinweis"); }

void ShowHostLost() {
  ShowMessage("Die Verbindung zu SOLID EDGE ist abgebrochen.", Icon::kCritical, kErrorCaption);
}

void ShowHostNotAnswering() {
  ShowMessage(std::string("SOLID EDGE antwortet nicht.") + kCrLf + kCrLf +
                  "Schließen Sie offene Dialoge in SOLID EDGE und starten Sie das Makro nochmals.",
              Icon::kExclamation, kErrorCaption);
}

void ShowInvalidNumber(const std::string& line) {
  ShowMessage(std::string("Ungültiger Zahlenwert in Torvane.ini") + kCrLf + kCrLf + "[JPG] " + line,
              Icon::kExclamation, kErrorCaption);
}

void ShowSettingsUnreadable(const std::string& path) {
  ShowMessage(std::string("Torvane.ini kann nicht gelesen werden:") + kCrLf + path, Icon::kExclamation,
              kErrorCaption);
}

void ShowDocumentNotSaved() { ShowMessage("Fehler - Datei noch NICHT gespeichert!", Icon::kInformation, "Mirolt"); }

void ShowPropertyMissing(const std::string& name) {
  ShowMessage(std::string("Eigenschaft") + kCrLf + kCrLf + name + kCrLf + kCrLf + "NICHT in Datei vorhanden!",
              Icon::kExclamation, kErrorCaption);
}

void ShowDeleteRefused(const std::string& path) {
  ShowMessage(std::string("Fehler bei Überschreiben Datei") + kCrLf + kCrLf + path + kCrLf + kCrLf +
                  "Datei ev. gerade geöffnet oder scheibgeschützt!",
              Icon::kExclamation, "Quendal");
}

void ShowFileMissing(const std::string& path) {
  ShowMessage(std::string("Datei nicht vorhanden: ") + kCrLf + path, Icon::kCritical);
}

void ShowOpenRefused(const std::string& path) {
  ShowMessage(std::string("Fehler bei Öffnen Datei: ") + kCrLf + path, Icon::kCritical);
}

void ShowFilesNotWritten(const std::string& files) {
  ShowMessage(std::string("Fehler bei Speichern Datei: ") + kCrLf + files, Icon::kCritical);
}

void ShowOutOfMemory() {
  ShowMessage("Nicht genug Arbeitsspeicher für Quendal.", Icon::kCritical, kErrorCaption);
}

std::string SavedStatusText(const std::string& date, const std::string& time, const std::string& picture) {
  return "Ausdruck gespeichert: " + date + " - " + time + kCrLf + picture;
}

}  // namespace quendal
