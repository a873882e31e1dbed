/*
 * Checks a run's CSV record from a single field up to the file on disk, and then the texts that
 * sum up a run. CsvField makes a text fit for a column, RecordLine joins the columns for one
 * outcome, and Record appends such lines to a file or to a substitute beside it. The file tests
 * work in a real temp folder, while TestPlatform supplies a settable clock and collects the
 * messages, so the expected bytes are exact. Begin ties a line to a document in progress and is
 * tested together with EndRun.
 */
#include "run/record.h"

#include <gtest/gtest.h>

#include "messages/messages.h"
#include "support/temp_files.h"
#include "support/test_platform.h"

namespace quendal::testing {
namespace {

// Two steps act in order. A text that starts with =, +, -, @, a tab or a carriage return first
// gets an apostrophe; then a semicolon, a quote, a line break or a blank at either end calls for
// quotes, with inner quotes doubled. So =a;b becomes '=a;b and then "'=a;b", while a=b-c stays
// bare because its signs are not at the start.
TEST(RecordTest, FieldsAreQuotedOnlyWhereASpreadsheetNeedsIt) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"/Proj/Halter.par", "/Proj/Halter.par"},
      {"Müller; Söhne", "\"Müller; Söhne\""},
      {"a \"b\"", "\"a \"\"b\"\"\""},
      {"Zeile\r\nzwei", "\"Zeile\r\nzwei\""},
      {" vorn", "\" vorn\""},
      {"hinten ", "\"hinten \""},
      // What a spreadsheet would evaluate is made text.
      {"=SUMME(A1:A9)", "'=SUMME(A1:A9)"},
      {"+49 30 1234", "'+49 30 1234"},
      {"-Halter.par", "'-Halter.par"},
      {"@Halter", "'@Halter"},
      {"\tHalter", "'\tHalter"},
      {"\r=1", "\"'\r=1\""},
      {"=a;b", "\"'=a;b\""},
      {"a=b-c", "a=b-c"},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// A line has ten columns and so nine semicolons, whatever is empty: date, time, document, result,
// picture, STEP, PDF, DXF, message and cause. The four paths of an outcome are given in the column
// order picture, STEP, PDF, DXF.
TEST(RecordTest, ALineSaysWhatBecameOfTheDocument) {
  EXPECT_EQ(RecordLine("22.12.2026", "09:05:07", "/P/a.par", DocumentOutcome::Written({"/P/a.jpg", "/P/a.stp", "", ""})),
            "22.12.2026;09:05:07;/P/a.par;ausgegeben;/P/a.jpg;/P/a.stp;;;;\r\n");
  // The PDF sits in the third place, so the empty STEP column before it must stay or the path
  // would slide under the wrong heading.
  EXPECT_EQ(RecordLine("d", "t", "/P/a.dft", DocumentOutcome::Written({"/P/a.jpg", "", "/P/a.pdf", ""})),
            "d;t;/P/a.dft;ausgegeben;/P/a.jpg;;/P/a.pdf;;;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.psm", DocumentOutcome::Written({"", "", "", "/P/a.dxf"})),
            "d;t;/P/a.psm;ausgegeben;;;;/P/a.dxf;;\r\n");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.dft", DocumentOutcome::LeftOut(NoFileForDocumentTypeNote())),
            "d;t;/P/a.dft;ausgelassen;;;;;keine Datei für diesen Dokumenttyp;\r\n");
  // Left out without a note, the message column is simply empty.
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par", DocumentOutcome::LeftOut()), "d;t;/P/a.par;ausgelassen;;;;;;\r\n");
  // The semicolon in the path would split the column, hence the quotes around the document.
  EXPECT_EQ(RecordLine("d", "t", "/P/a;b.par", DocumentOutcome::Failed(Failure::PropertyMissing("Projekt"))),
            "d;t;\"/P/a;b.par\";Fehler;;;;;Eigenschaft Projekt NICHT in Datei vorhanden!;\r\n");
  // A failure can carry the files that were finished before it; the picture is still listed
  // although the 3D copy failed.
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par",
                       DocumentOutcome::Failed(Failure::FilesNotWritten("/P/a.stp"), {"/P/a.jpg", "", "", ""})),
            "d;t;/P/a.par;Fehler;/P/a.jpg;;;;Fehler bei Speichern Datei: /P/a.stp;\r\n");
}

// The host's number behind a failure, with its text where it gave one; the message stays the
// failure's own.
TEST(RecordTest, TheLastColumnGivesTheHostsCause) {
  struct Case {
    Failure failure;
    std::string line;
  };
  // Codes such as 0x80030003 do not fit a positive 32-bit signed number, hence the casts. The
  // column shows the bit pattern as eight hexadecimal digits, so 0x1A becomes 0x0000001A, followed
  // by a blank and the text if there is one. The first text contains quotes, so the whole cause is
  // quoted as CsvField does it.
  const Case cases[] = {
      {Failure::FilesNotWritten("/P/a.jpg").WithCause(static_cast<std::int32_t>(0x80030003),
                                                      "view 37: the folder of \"/P/a.jpg\" does not exist"),
       "d;t;/P/a.par;Fehler;;;;;Fehler bei Speichern Datei: /P/a.jpg;"
       "\"0x80030003 view 37: the folder of \"\"/P/a.jpg\"\" does not exist\"\r\n"},
      {Failure::OpenRefused("/P/a.par").WithCause(static_cast<std::int32_t>(0x80070005), ""),
       "d;t;/P/a.par;Fehler;;;;;Fehler bei Öffnen Datei: /P/a.par;0x80070005\r\n"},
      {Failure::FilesNotWritten("/P/a.jpg").WithCause(0x1A, "niedrig"),
       "d;t;/P/a.par;Fehler;;;;;Fehler bei Speichern Datei: /P/a.jpg;0x0000001A niedrig\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RecordLine("d", "t", "/P/a.par", DocumentOutcome::Failed(c.failure)), c.line);
}

// A note stands in the message field, behind a failure's message when there is one.
TEST(RecordTest, ANoteStandsBesideWhatBecameOfTheDocument) {
  DocumentOutcome written = DocumentOutcome::Written({"/P/a.jpg", "/P/a.stp", "", ""});
  // The note changes neither the result column nor the files; it fills the message column, which
  // is otherwise empty for a written document.
  written.AddNote("Ansicht nicht wiederhergestellt");
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par", written),
            "d;t;/P/a.par;ausgegeben;/P/a.jpg;/P/a.stp;;;Ansicht nicht wiederhergestellt;\r\n");
  DocumentOutcome failed = DocumentOutcome::Failed(Failure::FilesNotWritten("/P/a.stp"), {"/P/a.jpg", "", "", ""});
  failed.AddNote("Ansicht nicht wiederhergestellt");
  // With a failure the message column is already taken, so the note follows the message behind a
  // dash.
  EXPECT_EQ(RecordLine("d", "t", "/P/a.par", failed),
            "d;t;/P/a.par;Fehler;/P/a.jpg;;;;Fehler bei Speichern Datei: /P/a.stp – Ansicht nicht wiederhergestellt;\r\n");
}

// Two Record objects on one path stand for two runs. The second finds a file with content, so the
// byte order mark and the header appear once, at the top.
TEST(RecordTest, AppendsBehindTheHeaderItWroteOnce) {
  TempFolder temp;
  TestPlatform platform;
  const std::string path = temp / "Protokoll.csv";
  // The path says where to write; the last argument is the name that shownPath gives back for
  // messages.
  Record record(platform, path, "Protokoll.csv");
  record.Add("/P/a.par", DocumentOutcome::LeftOut(), platform.now);
  Record again(platform, path, "Protokoll.csv");  // a later run
  again.Add("/P/b.par", DocumentOutcome::Failed(Failure::DocumentNotSaved()), platform.now);
  EXPECT_FALSE(record.failed() || again.failed());
  EXPECT_EQ(ReadFile(path),
            "\xEF\xBB\xBF"
            "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n"
            "2026-12-22;09:05:07;/P/a.par;ausgelassen;;;;;;\r\n"
            "2026-12-22;09:05:07;/P/b.par;Fehler;;;;;Fehler - Datei noch NICHT gespeichert!;\r\n");
}

// Whatever the locale, a spreadsheet reads the date and the time as such.
TEST(RecordTest, DateAndTimeAreTheSameEverywhere) {
  // The fields are year, month, day, hour, minute and second; single digits are padded so that the
  // columns keep one width.
  EXPECT_EQ(RecordDate({2026, 1, 2, 3, 4, 5}), "2026-01-02");
  EXPECT_EQ(RecordTime({2026, 1, 2, 3, 4, 5}), "03:04:05");
  EXPECT_EQ(RecordTime({2026, 12, 31, 22, 33, 42}), "22:33:42");
}

// A last line cut short (a full disk) is ended before the next one, so the two stay apart; an
// empty file gets its header; a whole last line gets nothing in between.
TEST(RecordTest, ALineCutShortIsEndedBeforeTheNext) {
  TempFolder temp;
  TestPlatform platform;
  // The header constant brings its own line break, which is why a file that holds nothing else
  // needs nothing added before the first line.
  const std::string head = std::string("\xEF\xBB\xBF") + kRecordHeader;
  const std::string line = "2026-12-22;09:05:07;/P/a.par;ausgelassen;;;;;;\r\n";
  // What is added depends on the last bytes. No line end gets a carriage return and a line feed, a
  // lone carriage return gets just the missing line feed, and a line feed, even without a carriage
  // return, counts as a finished line. Existing content such as "x" is kept and gets no header.
  const std::pair<std::string, std::string> cases[] = {
      {head + "2026-12-21;10:00:00;/P/x.par;ausgeg", head + "2026-12-21;10:00:00;/P/x.par;ausgeg\r\n" + line},
      {head + "2026-12-21;10:00:00;/P/x.par;ausgegeben;;;;;\r", head + "2026-12-21;10:00:00;/P/x.par;ausgegeben;;;;;\r\n" + line},
      {head, head + line},
      {"", head + line},
      {"x", "x\r\n" + line},
      {"x\n", "x\n" + line},
  };
  for (const auto& [before, after] : cases) {
    const std::string path = temp / "Protokoll.csv";
    WriteFile(path, before);
    Record record(platform, path, path);
    record.Add("/P/a.par", DocumentOutcome::LeftOut(), platform.now);
    EXPECT_FALSE(record.failed());
    EXPECT_EQ(ReadFile(path), after) << before;
  }
}

// A record the run cannot open (read-only here; on Windows also one another program holds) is
// left as it is; the run's lines go into a file of their own beside it, never back into the
// record, and the message at the end names both.
TEST(RecordTest, ARecordThatCannotBeOpenedGetsAFileBesideIt) {
  TempFolder temp;
  TestPlatform platform;
  const std::string path = temp / "Protokoll.csv";
  WriteFile(path, "alt\r\n");
  fs::permissions(path, fs::perms::owner_read, fs::perm_options::replace);
  Record record(platform, path, path);
  record.Add("/P/a.par", DocumentOutcome::LeftOut(), platform.now);
  // The record becomes writable again before the second line is added. That line must still go
  // into the file beside, otherwise one run's lines would be spread over two files.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  // With the clock moved from second 7 to 9, the second line says 09:05:09 while the file name
  // keeps 09-05-07.
  platform.now.second = 9;  // the file beside keeps the name it was made with
  record.Add("/P/b.par", DocumentOutcome::LeftOut(), platform.now);
  EXPECT_TRUE(record.failed());
  // The time is written with dashes because Windows allows no colon in a file name.
  const std::string beside = temp / "Protokoll (2026-12-22 09-05-07).csv";
  EXPECT_EQ(record.writtenBeside(), beside);
  EXPECT_EQ(ReadFile(path), "alt\r\n");
  EXPECT_EQ(ReadFile(beside), std::string("\xEF\xBB\xBF") + kRecordHeader +
                                  "2026-12-22;09:05:07;/P/a.par;ausgelassen;;;;;;\r\n"
                                  "2026-12-22;09:05:09;/P/b.par;ausgelassen;;;;;;\r\n");
  // Adding lines shows no message by itself; the single one appears here, after both lines.
  record.TellFailure();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].text, "Protokoll kann nicht geschrieben werden:\r\n" + path +
                                           "\r\n\r\nDie Zeilen dieses Laufs stehen in:\r\n" + beside);
  EXPECT_EQ(platform.messages[0].caption, "Quendal");
  EXPECT_EQ(platform.messages[0].icon, Icon::kExclamation);

  // The name is cut at its last dot and ends in .csv whatever it had before. A dot in a folder
  // name (/P.alt) is no extension, and a name that begins with its only dot is kept whole. The
  // clock still stands at second 9.
  const std::pair<std::string, std::string> names[] = {
      {"/P/Protokoll.csv", "/P/Protokoll (2026-12-22 09-05-09).csv"},
      {"/P/Protokoll", "/P/Protokoll (2026-12-22 09-05-09).csv"},
      {"/P.alt/Protokoll", "/P.alt/Protokoll (2026-12-22 09-05-09).csv"},
      {"/P/.csv", "/P/.csv (2026-12-22 09-05-09).csv"},
      {"/P/Lauf.2026.txt", "/P/Lauf.2026 (2026-12-22 09-05-09).csv"},
  };
  for (const auto& [record, beside] : names) EXPECT_EQ(RecordFileBeside('/', record, platform.now), beside);
}

// The document in progress when the run ends gets its line, with the message that ended it,
// before the process ends; once its pass is done, an end adds nothing for it.
TEST(RecordTest, TheDocumentInProgressWhenTheRunEndsGetsItsLine) {
  TempFolder temp;
  TestPlatform platform;
  const std::string path = temp / "Protokoll.csv";
  // Each way of ending the run comes with the text expected in the message column; with no
  // function to tell a reason, the column stays empty.
  const struct {
    void (*tell)(Platform&);
    std::string reason;
  } ends[] = {
      {ShowHostLost, "Die Verbindung zu SOLID EDGE ist abgebrochen."},
      {ShowHostNotAnswering,
       "SOLID EDGE antwortet nicht. Schließen Sie offene Dialoge in SOLID EDGE und starten Sie das Makro nochmals."},
      {nullptr, ""},
  };
  for (const auto& end : ends) {
    // The expected content has one header and one line, so the file of the round before must go.
    // Removing a file that does not exist is no error.
    fs::remove(path);
    Record record(platform, path, path);
    {
      // The handle lives just for this block. Its destruction marks the pass as done, so a.par
      // gets no line when the run ends below.
      const std::unique_ptr<EndRunUndo> done = record.Begin("/P/a.par", platform.now);
    }
    // This handle must stay alive across EndRun, since it is what gives b.par its line; a
    // temporary would be gone at the semicolon.
    const std::unique_ptr<EndRunUndo> inProgress = record.Begin("/P/b.par", platform.now);
    // The test platform throws instead of ending the process. The line is therefore expected on
    // disk by the time the exception arrives, as nothing would run afterwards in a real end.
    EXPECT_THROW(EndRun(platform, end.tell), EndRunCalled);
    EXPECT_EQ(ReadFile(path), std::string("\xEF\xBB\xBF") + kRecordHeader +
                                  "2026-12-22;09:05:07;/P/b.par;abgebrochen;;;;;" + end.reason + ";\r\n")
        << end.reason;
  }
  // A default-made Record is switched off: Begin hands out a null handle, which callers have to
  // accept.
  Record off;
  EXPECT_EQ(off.Begin("/P/a.par", platform.now), nullptr);
}

TEST(RecordTest, ARecordThatCannotBeWrittenIsToldOfAndLeftAlone) {
  TempFolder temp;
  TestPlatform platform;
  // A folder with the record's name blocks it in a way that permissions do not.
  fs::create_directories(temp.path() / "Ordner.csv");
  for (const std::string& path : {temp / "Ordner.csv", temp / "fehlt/Protokoll.csv"}) {
    Record record(platform, path, path);
    record.Add("/P/a.par", DocumentOutcome::LeftOut(), platform.now);
    EXPECT_TRUE(record.failed()) << path;
    EXPECT_EQ(record.shownPath(), path);
  }
  // The record never creates the folder it should lie in.
  EXPECT_FALSE(fs::exists(temp.path() / "fehlt"));
  // Without a path the record has failed from the start, before any line is added, and still knows
  // the name to show.
  Record none(platform, std::nullopt, "%{Dateipfad}/Protokoll.csv");
  EXPECT_TRUE(none.failed());
  EXPECT_EQ(none.shownPath(), "%{Dateipfad}/Protokoll.csv");
  // Switched off is not failed: lines are dropped silently and there is nothing to tell at the
  // end.
  Record off;
  off.Add("/P/a.par", DocumentOutcome::LeftOut(), platform.now);
  EXPECT_FALSE(off.failed());
}

TEST(RecordTest, ARelativeRecordLivesBesideTheProgram) {
  TestPlatform platform;
  platform.executableFolder = "/opt/Quendal";
  // A relative name is put under the executable's folder, an absolute one is kept, and backslashes
  // from the settings become the platform's separator. The null argument means that there is no
  // active document.
  EXPECT_EQ(RecordPath(platform, "Protokoll.csv", nullptr), "/opt/Quendal/Protokoll.csv");
  EXPECT_EQ(RecordPath(platform, "Logs\\Protokoll.csv", nullptr), "/opt/Quendal/Logs/Protokoll.csv");
  EXPECT_EQ(RecordPath(platform, "/var/Protokoll.csv", nullptr), "/var/Protokoll.csv");
  // The active document's folder cannot be had without one; the record is named as it would be.
  EXPECT_EQ(RecordPath(platform, "%{Dateipfad}\\Protokoll.csv", nullptr), std::nullopt);
  // For display the placeholder stays in the text. At the start it stands for a full folder, so
  // nothing is put before it; further in, as in Logs\%{Dateipfad}.csv, the name is still relative
  // and gets the executable's folder.
  EXPECT_EQ(RecordPathShown(platform, "%{Dateipfad}\\Protokoll.csv"), "%{Dateipfad}/Protokoll.csv");
  EXPECT_EQ(RecordPathShown(platform, "Logs\\%{Dateipfad}.csv"), "/opt/Quendal/Logs/%{Dateipfad}.csv");
  EXPECT_EQ(RecordPathShown(platform, "/var/%{Dateipfad}.csv"), "/var/%{Dateipfad}.csv");
}

TEST(SummaryTest, ListsTheFirstTenAndCountsTheRest) {
  TestPlatform platform;
  std::vector<NotExported> listed;
  // The list holds just as many entries as are shown, ten, while the total of 12 is passed
  // separately.
  for (int i = 1; i <= kNotExportedListed; ++i) {
    listed.push_back({"/P/t" + std::to_string(i) + ".par", OnOneLine(FileMissingMessage("/P/t.par").text)});
  }
  // From 12 not exported and ten listed follows the "2 weitere" at the end of the text.
  ShowNotExported(platform, 12, 40, listed);
  ASSERT_EQ(platform.messages.size(), 1u);
  const ShownMessage& m = platform.messages[0];
  EXPECT_EQ(m.caption, "Quendal");
  EXPECT_EQ(m.icon, Icon::kExclamation);
  EXPECT_TRUE(m.text.starts_with("Nicht ausgegeben: 12 von 40 Dokumenten\r\n\r\n/P/t1.par\r\nDatei")) << m.text;
  EXPECT_NE(m.text.find("/P/t10.par\r\nDatei nicht vorhanden: /P/t.par\r\n… und 2 weitere"), std::string::npos);
  EXPECT_EQ(ProgressText(3, 40, "Halter.par"), "Quendal: 3 von 40 – Halter.par");
  // A count of zero left out adds no words; the next case, with 2, does.
  EXPECT_EQ(BatchStatusText("22.12.2026", "09:05", 38, 40, 0), "Ausdruck gespeichert: 22.12.2026 - 09:05\r\n38 von 40 Dokumenten");
  EXPECT_EQ(BatchStatusText("d", "t", 3, 5, 2), "Ausdruck gespeichert: d - t\r\n3 von 5 Dokumenten, 2 ausgelassen");
  // Each run of line breaks becomes one blank, which lets a message of several paragraphs fit a
  // record line.
  EXPECT_EQ(OnOneLine("Eigenschaft\r\n\r\nProjekt\r\n\r\nNICHT in Datei vorhanden!"),
            "Eigenschaft Projekt NICHT in Datei vorhanden!");
}

}  // namespace
}  // namespace quendal::testing
