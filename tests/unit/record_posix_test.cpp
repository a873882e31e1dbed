#include "run/record.h"

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "support/temp_files.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

TEST(RecordTest, FieldsAreQuotedOnlyWhereASpreadsheetNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"/Proj/Halter.par", "/Proj/Halter.par"},
      {"Müller; Söhne", "\"Müller; Söhne\""},
      {"a \"b\"", "\"a \"\"b\"\"\""},
      {"Zeile\r\nzwei", "\"Zeile\r\nzwei\""},
      {" vorn", "\" vorn\""},
      {"hinten ", "\"hinten \""},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

TEST(RecordTest, ALineSaysWhatBecameOfTheDocument) {
  EXPECT_EQ(RecordLine("22.12.2026", "09:05:07", "/P/a.par", DocumentOutcome::Written({"/P/a.jpg", "/P/a.stp", ""})),
            "22.12.2026;09:05:07;/P/a.par;ausgegeben;/P/a.jpg;/P/a.stp;;;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.dft", DocumentOutcome::Written({"/P/a.jpg", "", "/P/a.pdf"})),
            "d;t;/P/a.dft;ausgegeben;/P/a.jpg;;/P/a.pdf;;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par", DocumentOutcome::LeftOut()), "d;t;/P/a.par;ausgelassen;;;;;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a;b.par", DocumentOutcome::Failed(Failure::PropertyMissing("Projekt"))),
            "d;t;\"/P/a;b.par\";Fehler;;;;Eigenschaft Projekt NICHT in Datei vorhanden!;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par",
                       DocumentOutcome::Failed(Failure::FilesNotWritten("/P/a.stp"), {"/P/a.jpg", "", ""})),
            "d;t;/P/a.par;Fehler;/P/a.jpg;;;Fehler bei Speichern Datei: /P/a.stp;\r\n");
}

// The host's number behind a failure, with its text where it gave one; the message stays the
// failure's own.
TEST(RecordTest, TheLastColumnGivesTheHostsCause) {
  struct Case {
    Failure failure;
    std::string line;
  };
  const Case cases[] = {
      {Failure::FilesNotWritten("/P/a.jpg").WithCause(static_cast<std::int32_t>(0x80030003),
                                                      "view 37: the folder of \"/P/a.jpg\" does not exist"),
       "d;t;/P/a.par;Fehler;;;;Fehler bei Speichern Datei: /P/a.jpg;"
       "\"0x80030003 view 37: the folder of \"\"/P/a.jpg\"\" does not exist\"\r\n"},
      {Failure::OpenRefused("/P/a.par").WithCause(static_cast<std::int32_t>(0x80070005), ""),
       "d;t;/P/a.par;Fehler;;;;Fehler bei Öffnen Datei: /P/a.par;0x80070005\r\n"},
      {Failure::FilesNotWritten("/P/a.jpg").WithCause(0x1A, "niedrig"),
       "d;t;/P/a.par;Fehler;;;;Fehler bei Speichern Datei: /P/a.jpg;0x0000001A niedrig\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordLine("d", "t", "/P/a.par", DocumentOutcome::Failed(c.failure)), c.line);
}

TEST(RecordTest, AppendsBehindTheHeaderItWroteOnce) {
  TempFolder temp;
  TestPlatform platform;
  const std::string path = temp / "Protokoll.csv";
  Record record(path, "Protokoll.csv");
  record.Add("/P/a.par", DocumentOutcome::LeftOut());
  Record again(path, "Protokoll.csv");  // a later run
  again.Add("/P/b.par", DocumentOutcome::Failed(Failure::DocumentNotSaved()));
  EXPECT_FALSE(record.failed() || again.failed());
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF"
            "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;Meldung;Ursache\r\n"
            "22.12.2026;09:05:07;/P/a.par;ausgelassen;;;;;\r\n"
            "22.12.2026;09:05:07;/P/b.par;Fehler;;;;Fehler - Datei noch NICHT gespeichert!;\r\n");
}

TEST(RecordTest, ARecordThatCannotBeWrittenIsToldOfAndLeftAlone) {
  TempFolder temp;
  TestPlatform platform;
  fs::create_directories(temp.path() / "Ordner.csv");
  for (const std::string& path : {temp / "Ordner.csv", temp / "fehlt/Protokoll.csv"}) {
    Record record(path, path);
    record.Add("/P/a.par", DocumentOutcome::LeftOut());
    EXPECT_TRUE(record.failed()) << path;
    EXPECT_EQ(record.shownPath(), path);
  }
  EXPECT_FALSE(fs::exists(temp.path() / "fehlt"));
  Record none(std::nullopt, "%{Dateipfad}/Protokoll.csv");
  EXPECT_TRUE(none.failed());
  EXPECT_EQ(none.shownPath(), "%{Dateipfad}/Protokoll.csv");
  Record off;
  off.Add("/P/a.par", DocumentOutcome::LeftOut());
  EXPECT_FALSE(off.failed());
}

TEST(RecordTest, ARelativeRecordLivesBesideTheProgram) {
  TestPlatform platform;
  platform.executableFolder = "/opt/Quendal";
  EXPECT_EQ(RecordPath("Protokoll.csv", nullptr), "/opt/Quendal/Protokoll.csv");
  EXPECT_EQ(RecordPath("Logs\\Protokoll.csv", nullptr), "/opt/Quendal/Logs/Protokoll.csv");
  EXPECT_EQ(RecordPath("/var/Protokoll.csv", nullptr), "/var/Protokoll.csv");
  // The active document's folder cannot be had without one.
  EXPECT_EQ(RecordPath("%{Dateipfad}\\Protokoll.csv", nullptr), std::nullopt);
}

TEST(SummaryTest, ListsTheFirstTenAndCountsTheRest) {
  TestPlatform platform;
  std::vector<NotExported> listed;
  for (int i = 1; i <= kNotExportedListed; ++i) {
    listed.push_back({"/P/t" + std::to_string(i) + ".par", OnOneLine(FileMissingMessage("/P/t.par").text)});
  }
  ShowNotExported(12, 40, listed);
  ASSERT_EQ(platform.messages.size(), 1u);
  const ShownMessage& m = platform.messages[0];
  EXPECT_EQ(m.caption, "Quendal");
  EXPECT_EQ(m.icon, Icon::kExclamation);
  EXPECT_TRUE(m.text.starts_with("Nicht ausgegeben: 12 von 40 Dokumenten\r\n\r\n/P/t1.par\r\nDatei")) << m.text;
  EXPECT_NE(m.text.find("/P/t10.par\r\nDatei nicht vorhanden: /P/t.par\r\n… und 2 weitere"), std::string::npos);
  EXPECT_EQ(ProgressText(3, 40, "Halter.par"), "Quendal: 3 von 40 – Halter.par");
  EXPECT_EQ(BatchStatusText("22.12.2026", "09:05", 38, 40, 0), "Ausdruck gespeichert: 22.12.2026 - 09:05\r\n38 von 40 Dokumenten");
  EXPECT_EQ(BatchStatusText("d", "t", 3, 5, 2), "Ausdruck gespeichert: d - t\r\n3 von 5 Dokumenten, 2 ausgelassen");
  EXPECT_EQ(OnOneLine("Eigenschaft\r\n\r\nProjekt\r\n\r\nNICHT in Datei vorhanden!"),
            "Eigenschaft Projekt NICHT in Datei vorhanden!");
}

}  // namespace
}  // namespace quendal::testing
