// The Windows bodies of the platform services, on real files and the real locale functions.
#include <gtest/gtest.h>

#include "export/set_aside.h"
#include "platform/line_file.h"
#include "platform/real_platform.h"
#include "tests/win/win_test_support.h"

namespace quendal {
namespace {

using testing::TempFolder;

// The tests drive one Platform interface, reached through Real(), mostly on files in a TempFolder
// of their own. Paths go in as narrow UTF-8 text, and Widen turns the same text into UTF-16 for
// the direct Win32 and std::filesystem calls that prepare a state or check a result by a second
// route. Failure comes back as an empty optional or false, so the refusal cases compare no error
// codes. The locale test depends on the user locale of the process instead of on files.
Platform& Real() { return RealPlatform(); }

TEST(WinFileAttributes, FolderFileAndFailures) {
  TempFolder temp;
  temp.Write("Halter.par", "x");
  CreateDirectoryW(Widen(temp.Text("Bilder")).c_str(), nullptr);

  auto folder = Real().FileAttributes(temp.Text("Bilder"));
  ASSERT_TRUE(folder.has_value());
  // Only the tested bit is compared, since Windows may set further attribute bits on the same
  // folder.
  EXPECT_EQ(*folder & kAttributeDirectory, kAttributeDirectory);
  // The same folder named with its trailing separator must be found too, and still as a folder.
  auto withSeparator = Real().FileAttributes(temp.Text("Bilder") + "\\");
  ASSERT_TRUE(withSeparator.has_value());
  EXPECT_EQ(*withSeparator & kAttributeDirectory, kAttributeDirectory);

  auto file = Real().FileAttributes(temp.Text("Halter.par"));
  ASSERT_TRUE(file.has_value());
  // A new file usually carries the archive bit, so the whole value need not be 0; just these three
  // bits must be clear.
  EXPECT_EQ(*file & (kAttributeDirectory | kAttributeVolumeLabel | kAttributeReadOnly), 0u);

  // Each path fails for a different reason: no name at all, a missing file, a missing parent, a
  // file used as a folder, and characters Windows forbids in names. The answer must be an empty
  // optional, never an attribute value.
  for (const std::string& missing : {std::string(), temp.Text("fehlt.par"), temp.Text("fehlt\\Halter.par"),
                                     temp.Text("Halter.par\\x"), std::string("C:\\a<b>|?")}) {
    EXPECT_FALSE(Real().FileAttributes(missing).has_value()) << missing;
  }
}

TEST(WinDeleteFile, ReadOnlyIsRefusedAndKept) {
  TempFolder temp;
  const std::string path = temp.Text("Halter_par_P-17.jpg");
  temp.Write("Halter_par_P-17.jpg", "alt");
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY));

  auto attributes = Real().FileAttributes(path);
  ASSERT_TRUE(attributes.has_value());
  EXPECT_EQ(*attributes & kAttributeReadOnly, kAttributeReadOnly);
  // DeleteFileW fails on a read-only file; RemoveFile has to pass that on and not clear the mark
  // to get its way.
  EXPECT_FALSE(Real().RemoveFile(path));
  EXPECT_TRUE(Real().FileAttributes(path).has_value());

  // With the mark cleared the same path can be removed, so the mark alone caused the refusal.
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(Real().RemoveFile(path));
  EXPECT_FALSE(Real().FileAttributes(path).has_value());
}

// The record grows by appending, a file created on the first line; a folder or a file another
// program holds without sharing its writes cannot take it.
TEST(WinAppendToFile, CreatesThenAppendsAndRefusesWhatIsNoFile) {
  TempFolder temp;
  const std::string path = temp.Text("Protokoll.csv");
  EXPECT_TRUE(Real().AppendToFile(path, "eins\r\n"));
  EXPECT_TRUE(Real().AppendToFile(path, "zwei\r\n"));
  // Comparing the whole content also shows that the line ends are stored as given, not widened to
  // \r\r\n.
  EXPECT_EQ(testing::ReadFile(std::filesystem::path(Widen(path))), "eins\r\nzwei\r\n");
  CreateDirectoryW(Widen(temp.Text("Ordner.csv")).c_str(), nullptr);
  EXPECT_FALSE(Real().AppendToFile(temp.Text("Ordner.csv"), "x"));
  // Appending creates the file but not its parent folder.
  EXPECT_FALSE(Real().AppendToFile(temp.Text("fehlt\\Protokoll.csv"), "x"));
  // This handle shares reading only, so a second open that asks for write access gets a sharing
  // violation while it lives.
  HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(Real().AppendToFile(path, "drei\r\n"));
  CloseHandle(held);
  // The refused third line must leave nothing behind, not even a part of itself.
  EXPECT_EQ(testing::ReadFile(std::filesystem::path(Widen(path))), "eins\r\nzwei\r\n");
}

// The record's lines: a header for a new or empty file, a line cut short ended first; refused,
// with nothing written, for a file held against writing (as a spreadsheet holds a CSV it shows),
// a read-only file, a folder.
TEST(WinAppendLines, EndsACutLineAndRefusesAHeldOrReadOnlyFile) {
  TempFolder temp;
  const std::string path = temp.Text("Protokoll.csv");
  const auto read = [&] { return testing::ReadFile(std::filesystem::path(Widen(path))); };
  EXPECT_TRUE(AppendLines(path, "Kopf\r\n", "eins\r\n"));
  EXPECT_TRUE(AppendLines(path, "Kopf\r\n", "zwei\r\n"));
  EXPECT_EQ(read(), "Kopf\r\neins\r\nzwei\r\n");
  temp.Write("Protokoll.csv", "Kopf\r\nabgeschn");
  EXPECT_TRUE(AppendLines(path, "Kopf\r\n", "drei\r\n"));
  EXPECT_EQ(read(), "Kopf\r\nabgeschn\r\ndrei\r\n");

  HANDLE held = CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(AppendLines(path, "Kopf\r\n", "vier\r\n"));
  CloseHandle(held);
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(AppendLines(path, "Kopf\r\n", "vier\r\n"));
  ASSERT_TRUE(SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(read(), "Kopf\r\nabgeschn\r\ndrei\r\n");
  CreateDirectoryW(Widen(temp.Text("Ordner.csv")).c_str(), nullptr);
  EXPECT_FALSE(AppendLines(temp.Text("Ordner.csv"), "Kopf\r\n", "x\r\n"));
}

// An old picture moved aside: never onto a name that is taken, and hidden once it is there.
TEST(WinRenameFile, NeverReplacesAndTheMovedFileCanBeHidden) {
  TempFolder temp;
  temp.Write("Halter_par.jpg", "alt");
  temp.Write("belegt.jpg", "anders");
  const std::string from = temp.Text("Halter_par.jpg"), aside = temp.Text(".Halter_par.jpg.quendal-alt");
  EXPECT_FALSE(Real().RenameFile(from, temp.Text("belegt.jpg")));
  // The return value alone would not show a target overwritten before the failure, so its content
  // is read as well.
  EXPECT_EQ(testing::ReadFile(std::filesystem::path(Widen(temp.Text("belegt.jpg")))), "anders");
  // This succeeds only if the refused rename above left the source where it was.
  ASSERT_TRUE(Real().RenameFile(from, aside));
  Real().SetHidden(aside, true);
  EXPECT_EQ(GetFileAttributesW(Widen(aside).c_str()) & FILE_ATTRIBUTE_HIDDEN,
            static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // The old name must be free again: the file was moved, not copied.
  EXPECT_FALSE(Real().FileAttributes(from).has_value());
  ASSERT_TRUE(Real().RenameFile(aside, from));  // put back under its name
  EXPECT_EQ(testing::ReadFile(std::filesystem::path(Widen(from))), "alt");
}

// An old picture whose replacement is not written comes back as the designer had it: shown,
// or hidden when it was hidden before.
TEST(WinSetAside, AnOldFilePutBackKeepsItsOwnHiddenMark) {
  TempFolder temp;
  for (const bool hiddenBefore : {false, true}) {
    const std::string picture = temp.Text(hiddenBefore ? "Versteckt.jpg" : "Halter_par.jpg");
    temp.Write(hiddenBefore ? "Versteckt.jpg" : "Halter_par.jpg", "alt");
    if (hiddenBefore) Real().SetHidden(picture, true);
    const Result<bool> written = RequestReplacing(Real(), picture, true, [] { return false; });
    ASSERT_TRUE(written.ok()) << hiddenBefore;
    EXPECT_FALSE(written.value());
    EXPECT_EQ(testing::ReadFile(std::filesystem::path(Widen(picture))), "alt");
    EXPECT_EQ((GetFileAttributesW(Widen(picture).c_str()) & FILE_ATTRIBUTE_HIDDEN) != 0, hiddenBefore);
  }
}

TEST(WinDeleteFile, MissingFileOrFolderIsRefused) {
  TempFolder temp;
  CreateDirectoryW(Widen(temp.Text("Bilder")).c_str(), nullptr);
  EXPECT_FALSE(Real().RemoveFile(temp.Text("fehlt.jpg")));
  // DeleteFileW does not remove folders, so even an empty one is refused and must still be there
  // afterwards.
  EXPECT_FALSE(Real().RemoveFile(temp.Text("Bilder")));
  EXPECT_TRUE(Real().FileAttributes(temp.Text("Bilder")).has_value());
}

TEST(WinCreateFolders, AllParentsWithUmlautsAndTrailingSeparator) {
  TempFolder temp;
  const std::string folder = temp.Text("Bilder\\Überprüfung\\Größe ß €\\");
  // None of the three levels exists yet, so a single call has to create Bilder, the folder below
  // it and the last one.
  EXPECT_TRUE(Real().CreateFolders(folder));
  EXPECT_TRUE(std::filesystem::is_directory(
      std::filesystem::path(Widen(temp.Text("Bilder\\Überprüfung\\Größe ß €")))));
  // The UTF-8 name lands as the same Unicode name, not as ANSI mojibake.
  EXPECT_TRUE(std::filesystem::is_directory(temp.path() / L"Bilder" / L"\u00dcberpr\u00fcfung"));
  EXPECT_TRUE(Real().CreateFolders(folder)) << "an existing folder is no failure";
}

TEST(WinCreateFolders, FailsWhereAFileIsInTheWay) {
  TempFolder temp;
  temp.Write("Bilder", "a file, not a folder");
  // Bilder is a file here, so no folder can be made below it; an empty path must fail too, not
  // pass as nothing to do.
  EXPECT_FALSE(Real().CreateFolders(temp.Text("Bilder\\Neu\\")));
  EXPECT_FALSE(Real().CreateFolders(""));
}

TEST(WinExecutableFolder, HoldsThisProgramWithoutTrailingSeparator) {
  const std::string folder = Real().ExecutableFolder();
  ASSERT_FALSE(folder.empty());
  // Callers add the separator themselves, as the next check does.
  EXPECT_NE(folder.back(), '\\');
  EXPECT_TRUE(Real().FileAttributes(folder + "\\quendal_win_tests.exe").has_value()) << folder;
  EXPECT_EQ(Real().FolderSeparator(), '\\');
}

// The last text holds a three-byte and a four-byte UTF-8 sequence, so more than the Latin letters
// is covered.
TEST(WinWideText, RoundTrip) {
  for (const std::string& text : {std::string(), std::string("Halter.par"), std::string("Höhe ÄÖÜ äöü ß"),
                                  std::string("\xe2\x82\xac \xf0\x9f\x98\x80")}) {
    EXPECT_EQ(Narrow(Widen(text)), text);
  }
  // A round trip would also succeed if both directions shared the same wrong code page; comparing
  // with known UTF-16 text rules that out.
  EXPECT_EQ(Widen("Höhe"), std::wstring(L"H\u00f6he"));
  EXPECT_EQ(Widen("\xf0\x9f\x98\x80").size(), 2u) << "outside the BMP: a surrogate pair";
}

// Runs once per user locale that tests_win.cmake sets from outside (LC_ALL, which Wine turns into
// the user locale); a locale missing from the table is a failure, not a skip.
TEST(WinUserLocale, DateTimeAndDecimal) {
  struct Case {
    const wchar_t* locale;
    const char* shortDate;
    const char* time;
    const char* decimal;
  };
  const Case cases[] = {{L"de-DE", "22.12.2026", "09:05:07", ","},
                        {L"en-US", "12/22/2026", "9:05:07 AM", "."}};
  wchar_t name[LOCALE_NAME_MAX_LENGTH];
  ASSERT_GT(GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH), 0);
  // Stays null when no row matches the user locale, and the assertion below then stops the test
  // before the pointer is used.
  const Case* expected = nullptr;
  for (const Case& c : cases) {
    if (std::wstring(name) == c.locale) expected = &c;
  }
  ASSERT_NE(expected, nullptr) << "no expectation for the locale " << Narrow(name);
  // Day 22 cannot pass for a month, so swapped fields would show. The one-digit hour separates the
  // formats: 9 becomes "09" in the German row and stays "9", with AM added, in the American one.
  const LocalTime t{2026, 12, 22, 9, 5, 7};
  EXPECT_EQ(Real().ShortDate(t), expected->shortDate);
  EXPECT_EQ(Real().TimeText(t), expected->time);
  EXPECT_EQ(Real().DecimalSeparator(), expected->decimal);
}

}  // namespace
}  // namespace quendal
