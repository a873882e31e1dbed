// The record and the settings as a designer meets them end to end: the real quendal against the
// real cad-standin, with the record read back, a preview of a file with typos, a value refused,
// and a hidden copy that a killed run left behind.
#include <gtest/gtest.h>

#include <regex>

#include "support/gcc12_restrict.h"
#include "support/quendal_process.h"

namespace quendal::testing {
namespace {

// The texts below are built with "literal" + string throughout.
QUENDAL_GCC12_RESTRICT_OFF

using nlohmann::json;

class RecordSettingsTest : public ::testing::Test {
 protected:
  json Scenario() {
    const std::string full = temp_ / "K/Halter.par";
    WriteFile(full, "model");
    return {{"documents",
             {{{"fullName", full},
               {"type", 1},
               {"propertySets", {{{"name", "Custom"}, {"properties", {{{"name", "Projekt"}, {"value", "P-17"}}}}}}}}}},
            {"active", 0},
            {"faults", json::array()}};
  }
  std::string Full(const std::string& relative) const { return temp_ / relative; }
  static std::string Settings(const std::string& general) {
    return "[Allgemein]\r\nAusgabe=%{Dateipfad}\\Bilder\r\n" + general +
           "[JPG]\r\nEndung=.jpg\r\nBreite=1\r\nHöhe=1\r\nDPI=32\r\n";
  }
  QuendalRun Run(const std::string& settings, const std::string& locale = "de_DE.UTF-8") {
    StandinProcess host(temp_.path(), Scenario());
    if (!host.ready()) return {};
    QuendalRun run = RunQuendal(temp_.path() / "Programm", &settings, host.runtimeFolder(), locale);
    host.Stop();
    return run;
  }

  TempFolder temp_;
};

// Colleagues on German and on English settings write one shared record: the same date and time
// forms, which every spreadsheet reads as such.
TEST_F(RecordSettingsTest, TheRecordsDateIsTheSameUnderEveryLocale) {
  const std::string settings = Settings("Auto=1\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\n");
  for (const char* locale : {"de_DE.UTF-8", "C.UTF-8"}) {
    const QuendalRun run = Run(settings, locale);
    EXPECT_EQ(run.status, 0) << locale << run.messages;
  }
  const std::string text = ReadFile(Full("K/Protokoll.csv"));
  const std::string line = "(\\d{4}-\\d{2}-\\d{2});\\d{2}:\\d{2}:\\d{2};" + Full("K/Halter.par") + ";ausgegeben;[^\r\n]*\r\n";
  EXPECT_TRUE(std::regex_match(text, std::regex("\xEF\xBB\xBF" "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n" +
                                                line + line)))
      << text;
}

// A preview names what the file holds that nothing reads, before the documents; a value that
// names no choice ends the run before anything is written.
TEST_F(RecordSettingsTest, APreviewNamesTyposAndARefusedValueWritesNothing) {
  std::string settings = "[Allgemien]\r\nAuto=1\r\n" + Settings("Ausgbe=Bilder\r\nProbelauf=1 ; erst schauen\r\n");
  QuendalRun run = Run(settings);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.messages, "information: Quendal – Probelauf\n"
                          "  Diese Einträge in Torvane.ini liest Quendal nicht:\n"
                          "  [Allgemien]\n"
                          "  [Allgemein] Ausgbe\n"
                          "  \n  " +
                              Full("K/Halter.par") + "\n  Ordner: " + Full("K/Bilder/") + " (wird angelegt)\n  " +
                              Full("K/Bilder/Halter_par.jpg") + "\n  " + Full("K/Bilder/Halter_par.stp") + "\n");
  EXPECT_FALSE(fs::exists(Full("K/Bilder")));

  run = Run(Settings("Probelauf=ja\r\n"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.messages,
            "exclamation: FEHLER in Quendal\n  Ungültiger Wert in Torvane.ini\n  \n  [Allgemein] Probelauf = ja\n");
  EXPECT_FALSE(fs::exists(Full("K/Bilder")));
}

// A run killed while it replaced the picture left the old one hidden and no picture: the next
// run puts it back first, and its policy then applies to it (here: leave the document out).
TEST_F(RecordSettingsTest, AnOldPictureAKilledRunLeftHiddenIsPutBack) {
  WriteFile(Full("K/Bilder/.Halter_par.jpg.quendal-alt"), "old picture");
  const QuendalRun run = Run(Settings("Auto=2\r\nProtokoll=Protokoll.csv\r\n"));
  EXPECT_EQ(run.status, 0) << run.messages;
  EXPECT_EQ(run.messages, "");
  EXPECT_EQ(ReadFile(Full("K/Bilder/Halter_par.jpg")), "old picture");
  EXPECT_FALSE(fs::exists(Full("K/Bilder/.Halter_par.jpg.quendal-alt")));
  EXPECT_FALSE(fs::exists(Full("K/Bilder/Halter_par.stp")));
  const std::string record = ReadFile(temp_.path() / "Programm/Protokoll.csv");
  EXPECT_TRUE(record.ends_with(";" + Full("K/Halter.par") + ";ausgelassen;;;;;;\r\n")) << record;
}

QUENDAL_GCC12_RESTRICT_ON

}  // namespace
}  // namespace quendal::testing
