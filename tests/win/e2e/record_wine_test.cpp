// The record on Windows: one that a spreadsheet holds open against writing, as Excel holds a CSV
// it shows, is left alone, and the run's lines go into a file of their own beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/win/e2e/wine_e2e_support.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using testing::TempFolder;

std::string ReadAll(const std::string& path) { return testing::ReadAll(std::filesystem::path(Widen(path))); }

TEST(WineRecord, ARecordHeldAgainstWritingGetsAFileBesideIt) {
  TempFolder temp;
  temp.Write("Konstruktion\\Halter.par", "ISO-10303-21;");
  const std::string document = temp.Text("Konstruktion\\Halter.par");
  const std::string record = temp.Text("Konstruktion\\Protokoll.csv");
  temp.Write("Konstruktion\\Protokoll.csv", "alt\r\n");
  testing::Standin host(temp, testing::TypicalScenario(document));
  ASSERT_TRUE(host.ready());

  // Another program reads the record and lets nobody write it meanwhile.
  HANDLE held = CreateFileW(Widen(record).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::string settings = testing::kTypicalSettings;
  settings.insert(settings.find("[JPG]"), "Protokoll=%{Dateipfad}\\Protokoll.csv\r\n");
  const testing::QuendalRun run = testing::RunQuendal(testing::InstallQuendal(temp, settings), 60000);
  CloseHandle(held);
  host.Stop();

  std::string shown;
  for (const testing::ShownBox& box : run.boxes) shown += box.caption + ": " + box.text + "\n";
  EXPECT_EQ(run.status, std::optional<DWORD>(2)) << shown;
  std::string beside;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(Widen(temp.Text("Konstruktion"))))) {
    const std::wstring name = e.path().filename().wstring();
    if (name.starts_with(L"Protokoll (")) beside = Narrow(e.path().wstring());
  }
  ASSERT_FALSE(beside.empty());
  ASSERT_EQ(run.boxes.size(), 1u);
  EXPECT_EQ(run.boxes[0].caption, "Quendal");
  EXPECT_EQ(run.boxes[0].text, "Protokoll kann nicht geschrieben werden:\r\n" + record +
                                   "\r\n\r\nDie Zeilen dieses Laufs stehen in:\r\n" + beside);
  EXPECT_TRUE(std::regex_match(beside, std::regex(".*\\\\Protokoll \\(\\d{4}-\\d{2}-\\d{2} \\d{2}-\\d{2}-\\d{2}\\)\\.csv")))
      << beside;
  EXPECT_EQ(ReadAll(record), "alt\r\n");
  const std::string bilder = temp.Text("Konstruktion\\Bilder\\");
  // The date and the time as on every machine, whatever the user's locale (German here).
  const std::string text = ReadAll(beside);
  EXPECT_TRUE(std::regex_match(
      text, std::regex("\xEF\xBB\xBF" "Datum;Zeit;Dokument;Ergebnis;Bild;STEP;PDF;DXF;Meldung;Ursache\r\n"
                       "\\d{4}-\\d{2}-\\d{2};\\d{2}:\\d{2}:\\d{2};[^;]*;ausgegeben;[^;]*;[^;]*;;;;\r\n")))
      << text;
  EXPECT_NE(text.find(";" + document + ";ausgegeben;" + bilder + "Halter_par_P-17.jpg;" + bilder +
                      "Halter_par_P-17.stp;;;;\r\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace quendal
