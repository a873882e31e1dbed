/*
 * Writes a Torvane.ini, often byte by byte, and checks what LoadSettings makes of it: the filled
 * settings, the one message that ends the run, or the list of lines nothing reads. The fixture's
 * temp folder stands in for the executable's; WriteSettings replaces the file there and Load
 * either stores the result in settings_ or shows the failure through platform_. The decimal
 * separator belongs to the platform, so a test sets it before it calls Load. Two tables drive the
 * good and the bad values, and the remaining tests deal with files that cannot be read, with
 * refused choices and with unread lines.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <string>

#include "messages/messages.h"
#include "platform/utf8.h"
#include "support/test_platform.h"

namespace quendal {
namespace {

namespace fs = std::filesystem;

// A temp folder that plays the executable's folder; its name has an umlaut so that the path
// is carried as UTF-8 all the way.
class SettingsTest : public ::testing::Test {
 protected:
  // The random part of the name keeps test processes that run side by side out of each other's
  // folders.
  void SetUp() override {
    folder_ = fs::temp_directory_path() / PathFromUtf8("quendal-einstellungen-ä-" + Unique());
    fs::create_directories(folder_);
    platform_.executableFolder = FolderText();
  }
  // One test takes all permissions from the file, so they are given back before the folder is
  // deleted. The error code swallows failures, such as a file that was never written, because an
  // exception here would hide the test's own result. For a link, the deletion removes the link and
  // not its target.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(folder_ / "Torvane.ini", fs::perms::owner_all, ec);
    fs::remove_all(folder_, ec);
  }

  static std::string Unique() {
    std::random_device random;
    return std::to_string(random()) + "-" + std::to_string(random());
  }
  // The one message for a Torvane.ini that is there but cannot be read.
  void ExpectUnreadableMessage() {
    // A fatal check leaves just this helper, which must return void for that; it also keeps the
    // lines below from reading a message that is not there.
    ASSERT_EQ(platform_.messages.size(), 1u);
    EXPECT_EQ(platform_.messages[0].text, "Torvane.ini kann nicht gelesen werden:\r\n" + FolderText() +
                                              platform_.FolderSeparator() + "Torvane.ini");
    EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
    EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
  }

  // The path's UTF-8 text has a character type of its own in C++20, so the bytes are copied one
  // for one into a plain string.
  std::string FolderText() const {
    const std::u8string s = folder_.u8string();
    return std::string(s.begin(), s.end());
  }
  // Binary mode keeps line ends and single Windows-1252 bytes exactly as given. The stream is a
  // temporary, so the file is complete and closed when the statement ends, and an earlier file is
  // overwritten.
  void WriteSettings(const std::string& bytes) {
    std::ofstream(folder_ / "Torvane.ini", std::ios::binary) << bytes;
  }
  // Runs LoadSettings as the run does; true when it ended the run (its message shown).
  bool Load() {
    // A failure must be one that ends the run; showing it puts its message into
    // platform_.messages, where the tests look for it.
    Result<Settings> loaded = LoadSettings(platform_);
    if (!loaded) {
      EXPECT_TRUE(loaded.failure().EndsRun());
      loaded.failure().Show(platform_);
      return true;
    }
    // Reached after a success alone: after a failed load settings_ still holds what it held
    // before.
    settings_ = loaded.value();
    return false;
  }

  Settings settings_;
  fs::path folder_;
  testing::TestPlatform platform_;
};

// The initial values are those the loader uses for a missing key, so a case with {} expects pure
// defaults and the other cases state what differs.
struct Expected {
  std::string outputFolderTemplate;
  std::int16_t existingFilePolicy = 0;  // the number as the host's old macro read it
  std::string nameTemplate;
  std::string pictureExtension = ".xxx";
  double width = 8.0;
  double height = 4.5;
  double resolution = 100.0;
};

// One row of the table: the bytes of the file, the separator the platform reports and the settings
// expected from both. No file and an empty file are different rows, though both lead to the
// defaults.
struct LoadCase {
  const char* name;
  std::optional<std::string> file;  // none: no settings file
  const char* decimalSeparator;
  Expected expected;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure instead of the
// raw content of the struct.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class SettingsLoadTest : public SettingsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsLoadTest, FillsTheRecords) {
  const LoadCase& c = GetParam();
  if (c.file) WriteSettings(*c.file);
  // Numbers in the file are read with the platform's separator, so it has to be in place before
  // the load.
  platform_.decimalSeparator = c.decimalSeparator;

  // The checks below compare settings_, which would be stale if the load had failed.
  ASSERT_FALSE(Load());

  EXPECT_TRUE(platform_.messages.empty());
  const GeneralSettings& general = settings_.general;
  const KindSettings& kind = settings_.kind;
  EXPECT_EQ(general.outputFolderTemplate, c.expected.outputFolderTemplate);
  // 1 replaces, 2 leaves out, any other number overwrites.
  const ExistingFilePolicy policy = c.expected.existingFilePolicy == 1   ? ExistingFilePolicy::kReplace
                                    : c.expected.existingFilePolicy == 2 ? ExistingFilePolicy::kLeaveOut
                                                                         : ExistingFilePolicy::kOverwrite;
  EXPECT_EQ(general.existingFilePolicy, policy);
  EXPECT_EQ(kind.nameTemplate, c.expected.nameTemplate);
  EXPECT_EQ(kind.pictureExtension, c.expected.pictureExtension);
  EXPECT_DOUBLE_EQ(kind.width, c.expected.width);
  EXPECT_DOUBLE_EQ(kind.height, c.expected.height);
  EXPECT_DOUBLE_EQ(kind.resolution, c.expected.resolution);
}

// Everything but the policy stays at its default, which also shows that a strange Auto value
// spoils nothing else.
Expected WithPolicy(std::int16_t policy) {
  Expected e;
  e.existingFilePolicy = policy;
  return e;
}

Expected WithWidth(double width) {
  Expected e;
  e.width = width;
  return e;
}

// Puts the value into a small file of its own. Unlike the sizes, an unusable Auto value is no
// error: it counts as 0.
LoadCase AutoCase(const char* name, const char* value, std::int16_t policy) {
  return {name, std::string("[Allgemein]\r\nAuto=") + value + "\r\n", ",", WithPolicy(policy)};
}

// The separator is a parameter here because it decides how the value's comma or point is read.
LoadCase WidthCase(const char* name, const char* value, const char* separator, double width) {
  return {name, std::string("[JPG]\r\nBreite=") + value + "\r\n", separator, WithWidth(width)};
}

// The byte F6 is the letter ö in Windows-1252 and is not valid UTF-8 in this place, so this file
// also tests the reading of the older encoding. The commas in 12,5 go with the comma separator of
// its case.
const std::string kTypical =
    "; Quendal\r\n"
    "[Allgemein]\r\n"
    "Ausgabe=%{Dateipfad}\\Bilder\r\n"
    "Auto=1\r\n"
    "\r\n"
    "[JPG]\r\n"
    "Name=%{Dateiname}_%{Projekt}\r\n"
    "Endung=.jpg\r\n"
    "Breite=12,5\r\n"
    "H\xF6he=7\r\n"
    "DPI=300\r\n";

// The first section and the first key of a name win, so Endung in a second [JPG] is not read and
// .xxx remains. "Endung=" gives an empty text, while "Endung" without the sign gives the default.
// Texts are cut after 254 characters. Auto must fit 16 bits before it is used: 65538 is 65536 + 2
// and would turn into 2 if simply narrowed, and 4294967298 would do so after losing its upper 32
// bits; both give 0. Where \xDF is followed by e, the literal is split because e would count as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsLoadTest,
    ::testing::Values(
        LoadCase{"NoFile", std::nullopt, ",", {}}, LoadCase{"EmptyFile", "", ",", {}},
        LoadCase{"Typical",
                 kTypical,
                 ",",
                 {"%{Dateipfad}\\Bilder", 1, "%{Dateiname}_%{Projekt}", ".jpg", 12.5, 7, 300}},
        LoadCase{"OtherCase",
                 "[allgemein]\nAUSGABE=x\n[jpg]\nbreite=3\nH\xD6HE=2\nendung=.png\n",
                 ",",
                 {"x", 0, "", ".png", 3, 2, 100}},
        LoadCase{"QuotesAndBlanks",
                 "[Allgemein]\n  Ausgabe =  \" C:\\Bilder \"  \n[JPG]\nName='a'\nEndung=\"'\n",
                 ",",
                 {" C:\\Bilder ", 0, "a", "\"'", 8, 4.5, 100}},
        LoadCase{"Comments",
                 "[Allgemein]\n;Auto=1\n;Ausgabe=C:\\Alt\n[JPG]\nName=a ; b\n",
                 ",",
                 {"", 0, "a ; b", ".xxx", 8, 4.5, 100}},
        LoadCase{"DuplicateSectionsAndKeys",
                 "[JPG]\nName=erst\nName=zweit\n[Allgemein]\nAuto=2\n[JPG]\nEndung=.png\nName=dritt\n",
                 ",",
                 {"", 2, "erst", ".xxx", 8, 4.5, 100}},
        LoadCase{"LongValueCutTo254",
                 "[Allgemein]\nAusgabe=" + std::string(254, 'a') + std::string(46, 'b') + "\n",
                 ",",
                 {std::string(254, 'a'), 0, "", ".xxx", 8, 4.5, 100}},
        LoadCase{"EmptyValuesAreNotDefaults",
                 "[Allgemein]\nAusgabe=\n[JPG]\nName=\nEndung=\n",
                 ",",
                 {"", 0, "", "", 8, 4.5, 100}},
        LoadCase{"KeyWithoutEqualsTakesTheDefault", "[JPG]\nEndung\nBreite\n", ",", {}},
        LoadCase{"Cp1252Umlauts",
                 "[Allgemein]\nAusgabe=C:\\M\xFC"
                 "ller\\Gr\xF6\xDF"
                 "e\n[JPG]\nH\xF6he=6\n",
                 ",",
                 {"C:\\Müller\\Größe", 0, "", ".xxx", 8, 6, 100}},
        LoadCase{"Utf8WithBom",
                 "\xEF\xBB\xBF[Allgemein]\nAusgabe=C:\\Müller\n[JPG]\nHöhe=6\n",
                 ",",
                 {"C:\\Müller", 0, "", ".xxx", 8, 6, 100}},
        LoadCase{"Utf8WithoutBom",
                 "[Allgemein]\nAusgabe=C:\\Müller €\n[JPG]\nHÖHE=6\n",
                 ",",
                 {"C:\\Müller €", 0, "", ".xxx", 8, 6, 100}},
        LoadCase{"PointLocale",
                 "[JPG]\nBreite=12.5\nHöhe=4.5\nDPI=1e2\n",
                 ".",
                 {"", 0, "", ".xxx", 12.5, 4.5, 100}},
        LoadCase{"CommaLocaleDefaults", "[JPG]\nName=x\n", ",", {"", 0, "x", ".xxx", 8, 4.5, 100}},
        // The built-in numbers are no text of the file: no locale reads them.
        LoadCase{"NoFilePointLocale", std::nullopt, ".", {}},
        LoadCase{"PointLocaleDefaults", "[JPG]\nBreite=8\n", ".", {}},
        LoadCase{
            "OtherSeparatorDefaults", "[JPG]\nEndung=.jpg\n", "\xC2\xB7", {"", 0, "", ".jpg", 8, 4.5, 100}},
        AutoCase("AutoOne", "1", 1), AutoCase("AutoTwo", "2", 2), AutoCase("AutoThree", "3", 3),
        AutoCase("AutoLetters", "ja", 0), AutoCase("AutoEmpty", "", 0),
        AutoCase("AutoLeadingNumber", " 2 Stück", 2), AutoCase("AutoPlus", "+1", 1),
        AutoCase("AutoNegative", "-1", -1), AutoCase("AutoHex", "0x2", 2),
        AutoCase("AutoMax", "32767", 32767), AutoCase("AutoMin", "-32768", -32768),
        AutoCase("AutoJustAboveMax", "32768", 0), AutoCase("AutoJustBelowMin", "-32769", 0),
        AutoCase("AutoWouldNarrowToTwo", "65538", 0), AutoCase("AutoWouldNarrowToOne", "-65535", 0),
        AutoCase("AutoWouldWrapTo32BitTwo", "4294967298", 0), AutoCase("AutoHuge", "99999999999999999999", 0),
        LoadCase{"AutoMissing", "[Allgemein]\nAusgabe=x\n", ",", {"x", 0, "", ".xxx", 8, 4.5, 100}},
        WidthCase("NumberWithBlanksInQuotes", "\" 7 \"", ",", 7), WidthCase("NumberPlus", "+3", ",", 3), WidthCase("NumberOnlyFraction", ",5", ",", 0.5),
        WidthCase("NumberTrailingSeparator", "5,", ",", 5), WidthCase("NumberExponent", "1,5e2", ",", 150),
        WidthCase("NumberNegativeExponent", "25E-1", ",", 2.5),
        WidthCase("NumberLeadingZeros", "007", ",", 7),
        LoadCase{"NumberOtherSeparator",
                 "[JPG]\nBreite=2·5\nHöhe=4·5\n",
                 "·",
                 {"", 0, "", ".xxx", 2.5, 4.5, 100}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same idea as LoadCase for files that must be refused; shownValue is the message's last line.
struct BadNumberCase {
  const char* name;
  std::string file;
  const char* decimalSeparator;
  std::string shownValue;  // "[JPG] ..." as the message names it
};

void PrintTo(const BadNumberCase& c, std::ostream* os) { *os << c.name; }

class SettingsBadNumberTest : public SettingsTest, public ::testing::WithParamInterface<BadNumberCase> {};

// The message quotes section, key and value as text after decoding, so the byte FC in the file
// appears as ü in "fünf".
TEST_P(SettingsBadNumberTest, EndsTheRunWithTheValue) {
  const BadNumberCase& c = GetParam();
  WriteSettings(c.file);
  platform_.decimalSeparator = c.decimalSeparator;

  // Stops here if the value was accepted, since there would be no message to look at.
  ASSERT_TRUE(Load());

  ASSERT_EQ(platform_.messages.size(), 1u);
  EXPECT_EQ(platform_.messages[0].text, "Ungültiger Zahlenwert in Torvane.ini\r\n\r\n" + c.shownValue);
  EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
  EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
}

// The whole value must be one number under the given separator. With a comma, 4.5 and 1.000,5 are
// refused, and so are units, inner blanks, inf, nan and 1e999, which exceeds a double. The number
// must also be greater than zero, which rules out -0,0. An empty Breite is refused although a
// missing one gives 8. With two bad values, Breite is named and Höhe is not.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBadNumberTest,
    ::testing::Values(
        BadNumberCase{"Letters", "[JPG]\nH\xF6he=abc\n", ",", "[JPG] Höhe = abc"},
        BadNumberCase{"Empty", "[JPG]\nBreite=\n", ",", "[JPG] Breite = "},
        BadNumberCase{"PointUnderCommaLocale", "[JPG]\nDPI=4.5\n", ",", "[JPG] DPI = 4.5"},
        BadNumberCase{"Grouping", "[JPG]\nBreite=1.000,5\n", ",", "[JPG] Breite = 1.000,5"},
        BadNumberCase{"TwoSeparators", "[JPG]\nBreite=1,5,5\n", ",", "[JPG] Breite = 1,5,5"},
        BadNumberCase{"Unit", "[JPG]\nH\xF6he = 4,5 mm\n", ",", "[JPG] Höhe = 4,5 mm"},
        BadNumberCase{"SeparatorAlone", "[JPG]\nBreite=,\n", ",", "[JPG] Breite = ,"},
        BadNumberCase{"ExponentWithoutDigits", "[JPG]\nBreite=1e\n", ",", "[JPG] Breite = 1e"},
        BadNumberCase{"Infinity", "[JPG]\nBreite=inf\n", ",", "[JPG] Breite = inf"},
        BadNumberCase{"NotANumber", "[JPG]\nBreite=nan\n", ",", "[JPG] Breite = nan"},
        BadNumberCase{"TooLarge", "[JPG]\nDPI=1e999\n", ",", "[JPG] DPI = 1e999"},
        BadNumberCase{"BlankInsideTheNumber", "[JPG]\nBreite=1 000\n", ",", "[JPG] Breite = 1 000"},
        BadNumberCase{"CommaUnderOtherSeparator", "[JPG]\nBreite=2,5\n", "·", "[JPG] Breite = 2,5"},
        BadNumberCase{"Umlauts", "[JPG]\nBreite=f\xFCnf\n", ",", "[JPG] Breite = fünf"},
        // A size or resolution that is no positive number gives the host nothing to draw.
        BadNumberCase{"Negative", "[JPG]\nBreite=-3\n", ",", "[JPG] Breite = -3"},
        BadNumberCase{"Zero", "[JPG]\nH\xF6he=0\n", ",", "[JPG] Höhe = 0"},
        BadNumberCase{"NegativeZero", "[JPG]\nDPI=-0,0\n", ",", "[JPG] DPI = -0,0"},
        BadNumberCase{"FirstBadNumberOnly", "[JPG]\nBreite=x\nH\xF6he=y\n", ",", "[JPG] Breite = x"}),
    [](const auto& info) { return std::string(info.param.name); });

// Something of that name exists, so the run must end with the message; treating it as a missing
// file would quietly export with the defaults.
TEST_F(SettingsTest, FolderNamedLikeTheFileCannotBeRead) {
  fs::create_directory(folder_ / "Torvane.ini");

  ASSERT_TRUE(Load());

  ExpectUnreadableMessage();
}

// A device (or a named pipe) would block or never end the run; only a plain file is read.
TEST_F(SettingsTest, DeviceCannotBeRead) {
  std::error_code ec;
  fs::create_symlink("/dev/null", folder_ / "Torvane.ini", ec);
  // The status follows the link, so it describes the device itself. Where the link cannot be made
  // or there is no such device, the test has nothing to check.
  if (ec || !fs::is_character_file(fs::status(folder_ / "Torvane.ini", ec))) {
    GTEST_SKIP() << "no device to link to here";
  }

  ASSERT_TRUE(Load());

  ExpectUnreadableMessage();
}

TEST_F(SettingsTest, FileWithoutReadPermissionCannotBeRead) {
  WriteSettings("[Allgemein]\nAuto=1\n");
  // TearDown gives the permissions back.
  fs::permissions(folder_ / "Torvane.ini", fs::perms::none);
  // A privileged user such as root can open the file regardless, and then the failure cannot be
  // produced.
  if (std::ifstream(folder_ / "Torvane.ini"))
    GTEST_SKIP() << "this user reads a file without read permission";

  ASSERT_TRUE(Load());

  ExpectUnreadableMessage();
}

TEST_F(SettingsTest, AFileBeyondOneMebibyteIsNoSettingsFile) {
  const std::string settings = "[JPG]\r\nEndung=.png\r\n";
  // The limit is 1048576 bytes, and a file of exactly that size still counts as settings.
  const std::size_t limit = std::size_t{1} << 20;
  // Padded with comment lines to exactly the limit: still read.
  std::string file = settings;
  while (file.size() + 100 <= limit) file += ";" + std::string(97, 'x') + "\r\n";
  // Fills up to the limit to the byte: 20 bytes of settings and 10485 comment lines of 100 bytes
  // make 1048520, which leaves 56 blanks.
  file += std::string(limit - file.size(), ' ');
  WriteSettings(file);
  ASSERT_FALSE(Load());
  // Shows that the large file was really read and not replaced by defaults, which would give .xxx.
  EXPECT_EQ(settings_.kind.pictureExtension, ".png");

  // One more blank makes 1048577 bytes and tips the same content over the limit.
  WriteSettings(file + " ");
  ASSERT_TRUE(Load());
  ExpectUnreadableMessage();
}

TEST_F(SettingsTest, EndlessFileBehindALinkCannotBeRead) {
  std::error_code ec;
  // This file of the Linux proc system counts as a regular file and reports a size of 0, yet
  // delivers far more data than the limit. Neither the check for a plain file nor a look at the
  // size stops it, so the limit has to hold during the reading itself.
  fs::create_symlink("/proc/self/pagemap", folder_ / "Torvane.ini", ec);
  // Systems without such a file skip the test.
  if (ec || !fs::is_regular_file(fs::status(folder_ / "Torvane.ini", ec)))
    GTEST_SKIP() << "no endless plain file to link to here";

  ASSERT_TRUE(Load());

  ExpectUnreadableMessage();
}

// The second load finds no file. Had anything been carried over from the first, Auto=2, the folder
// x or the width 3 would still show.
TEST_F(SettingsTest, EachLoadStartsFromTheDefaults) {
  WriteSettings("[Allgemein]\nAuto=2\nAusgabe=x\n[JPG]\nBreite=3\n");
  ASSERT_FALSE(Load());
  fs::remove(folder_ / "Torvane.ini");

  ASSERT_FALSE(Load());

  EXPECT_EQ(settings_.general.existingFilePolicy, ExistingFilePolicy::kOverwrite);
  EXPECT_EQ(settings_.general.outputFolderTemplate, "");
  EXPECT_DOUBLE_EQ(settings_.kind.width, 8);
}

// Which documents a run exports, and its record. Any other scope ends the run before anything is
// named or written, in the manner of a number that is none.
TEST_F(SettingsTest, ScopeAndRecord) {
  const struct {
    const char* file;
    std::optional<Scope> scope;  // none: the run ends with the message
    const char* record;
  } cases[] = {
      {"", Scope::kDocument, ""},
      {"[Allgemein]\r\nUmfang=\r\n", Scope::kDocument, ""},
      {"[Allgemein]\r\nUmfang=Dokument\r\n", Scope::kDocument, ""},
      {"[Allgemein]\r\numfang=offen\r\n", Scope::kOpen, ""},
      {"[Allgemein]\r\nUmfang=BAUGRUPPE\r\nProtokoll=%{Dateipfad}\\Protokoll.csv\r\n", Scope::kAssembly,
       "%{Dateipfad}\\Protokoll.csv"},
      {"[Allgemein]\r\nUmfang=alle\r\n", std::nullopt, ""},
      {"[Allgemein]\r\nUmfang=Offen ; alle offenen\r\n", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    // All rows share one fixture, so messages of the row before must not be counted again.
    platform_.messages.clear();
    const bool ended = Load();
    // A row without a scope is one that has to end the run.
    EXPECT_EQ(ended, !c.scope);
    if (c.scope) {
      EXPECT_EQ(settings_.general.scope, *c.scope);
      EXPECT_EQ(settings_.general.recordTemplate, c.record);
      EXPECT_TRUE(platform_.messages.empty());
    } else {
      ASSERT_EQ(platform_.messages.size(), 1u);
      // Takes the text behind "Umfang=", which is 7 characters long, and drops the final line
      // break below: "alle\r\n" becomes "alle". A refused row must therefore spell the key exactly
      // so and have it on the last line.
      const std::string value = std::string(c.file).substr(std::string(c.file).find("Umfang=") + 7);
      EXPECT_EQ(platform_.messages[0].text,
                "Ungültiger Wert in Torvane.ini\r\n\r\n[Allgemein] Umfang = " + value.substr(0, value.size() - 2));
      EXPECT_EQ(platform_.messages[0].icon, Icon::kExclamation);
      EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
    }
  }
}

// A preview for a 1, a normal run for 0 or nothing, a comment allowed behind either; any other
// value, and a PDF extension or record name the program cannot honour, ends the run before
// anything is written, naming the line as read.
TEST_F(SettingsTest, ValuesThatNameNoChoiceAreRefusedPlainly) {
  // Probelauf is read as plain decimal digits with an optional comment from the semicolon on. So
  // 01 means 1, but 0x1 is refused although Auto accepts 0x2, and "; 1" is refused because no
  // digit comes before the comment. Protokoll accepts the placeholder %{Dateipfad} in exactly this
  // spelling, more than once if wanted; another placeholder, other letter case or an unclosed %{
  // ends the run.
  const struct {
    const char* file;
    std::optional<bool> preview;  // none: refused, with refused as the message's last line
    const char* refused;
  } cases[] = {
      {"[Allgemein]\r\n", false, ""},
      {"[Allgemein]\r\nProbelauf=\r\n", false, ""},
      {"[Allgemein]\r\nProbelauf=1\r\n", true, ""},
      {"[Allgemein]\r\nprobelauf= 1\r\n", true, ""},
      {"[Allgemein]\r\nProbelauf=1 ; Vorschau\r\n", true, ""},
      {"[Allgemein]\r\nProbelauf=1;Vorschau\r\n", true, ""},
      {"[Allgemein]\r\nProbelauf=0 ; schreibt\r\n", false, ""},
      {"[Allgemein]\r\nProbelauf=01\r\n", true, ""},
      {"[Allgemein]\r\nProbelauf=ja\r\n", std::nullopt, "[Allgemein] Probelauf = ja"},
      {"[Allgemein]\r\nProbelauf=2\r\n", std::nullopt, "[Allgemein] Probelauf = 2"},
      {"[Allgemein]\r\nProbelauf=true\r\n", std::nullopt, "[Allgemein] Probelauf = true"},
      {"[Allgemein]\r\nProbelauf=1 Vorschau\r\n", std::nullopt, "[Allgemein] Probelauf = 1 Vorschau"},
      {"[Allgemein]\r\nProbelauf=-1\r\n", std::nullopt, "[Allgemein] Probelauf = -1"},
      {"[Allgemein]\r\nProbelauf=0x1\r\n", std::nullopt, "[Allgemein] Probelauf = 0x1"},
      {"[Allgemein]\r\nProbelauf=; 1\r\n", std::nullopt, "[Allgemein] Probelauf = ; 1"},
      {"[PDF]\r\nEndung=.PDF\r\n", false, ""},
      {"[PDF]\r\nName=%{Dateiname}\r\n", false, ""},
      {"[PDF]\r\nEndung=.jpg\r\n", std::nullopt, "[PDF] Endung = .jpg"},
      {"[PDF]\r\nEndung=pdf\r\n", std::nullopt, "[PDF] Endung = pdf"},
      {"[PDF]\r\nEndung=\r\n", std::nullopt, "[PDF] Endung = "},
      {"[Allgemein]\r\nProtokoll=%{Dateipfad}\\%{Dateipfad}.csv\r\n", false, ""},
      {"[Allgemein]\r\nProtokoll=Logs\\%{Projekt}.csv\r\n", std::nullopt,
       "[Allgemein] Protokoll = Logs\\%{Projekt}.csv"},
      {"[Allgemein]\r\nProtokoll=%{dateipfad}\\P.csv\r\n", std::nullopt, "[Allgemein] Protokoll = %{dateipfad}\\P.csv"},
      {"[Allgemein]\r\nProtokoll=%{Dateipfad}\\P%{.csv\r\n", std::nullopt,
       "[Allgemein] Protokoll = %{Dateipfad}\\P%{.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    WriteSettings(c.file);
    platform_.messages.clear();
    // An empty preview in the row means refused, so Load has to report the end of the run exactly
    // then.
    EXPECT_EQ(Load(), !c.preview);
    if (c.preview) {
      EXPECT_EQ(settings_.general.preview, *c.preview);
      EXPECT_TRUE(platform_.messages.empty());
    } else {
      ASSERT_EQ(platform_.messages.size(), 1u);
      // For a refused value the message carries the line as read, a trailing blank included when
      // the value is empty, as with "[PDF] Endung = ".
      EXPECT_EQ(platform_.messages[0].text, std::string("Ungültiger Wert in Torvane.ini\r\n\r\n") + c.refused);
      EXPECT_EQ(platform_.messages[0].caption, "FEHLER in Quendal");
    }
  }
}

// What the file holds that nothing reads, as a preview names it: misspelt or unknown sections
// and keys, a second section or key of a name (the first is the one read), a line without "=",
// keys before the first section; never a comment. A missing file is told apart from an empty one.
TEST_F(SettingsTest, WhatNothingReadsIsNamed) {
  // An unknown or repeated section is named once and its keys are not listed, so DPI=300 below the
  // second [JPG] does not appear. "Auto 1" is a name of its own, which leaves the following Auto=1
  // readable. A bare "Auto", however, is the first key of that name, so both it and the later
  // Auto=1 are listed. The entries keep the order and the letter case of the file.
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"[Allgemein]\r\nAusgabe=x\r\n; Ausgbe=Kommentar\r\n[jpg]\r\nHÖHE=3\r\n[PDF]\r\n", {}},
      {"[Allgemien]\r\nAusgabe=x\r\n[Allgemein]\r\nAusgbe=y\r\nAuto 1\r\nAuto=1\r\n",
       {"[Allgemien]", "[Allgemein] Ausgbe", "[Allgemein] Auto 1"}},
      {"Ausgabe=vorne\r\n[JPG]\r\nEndung=.jpg\r\nendung=.png\r\n[JPG]\r\nDPI=300\r\n[]\r\nx=1\r\n",
       {"Ausgabe", "[JPG] endung", "[JPG]", "[]"}},
      {"[Allgemein]\r\nAuto\r\nAuto=1\r\n[PDF]\r\nBreite=3\r\n", {"[Allgemein] Auto", "[Allgemein] Auto", "[PDF] Breite"}},
      {"[Allgemein]\r\nDateien=Bild\r\nAnsicht=lassen\r\nOrdner=x\r\nUnterordner=1\r\nDateitypen=.par\r\n"
       "[STEP]\r\nName=a\r\nEndung=.igs\r\n[DXF]\r\nName=b\r\nEndung=.dxf\r\nBreite=1\r\n",
       {"[DXF] Breite"}},
  };
  for (const auto& [file, unread] : cases) {
    SCOPED_TRACE(file);
    WriteSettings(file);
    // Unread lines never end the run; they are just collected.
    ASSERT_FALSE(Load());
    EXPECT_TRUE(settings_.file.found);
    EXPECT_EQ(settings_.file.unread, unread);
  }
  // An empty file gives the same settings as none, so the found flag is what tells the two apart.
  WriteSettings("");
  ASSERT_FALSE(Load());
  EXPECT_TRUE(settings_.file.found);
  fs::remove(folder_ / "Torvane.ini");
  ASSERT_FALSE(Load());
  EXPECT_FALSE(settings_.file.found);
  // With the file gone, the list must be empty too and keep nothing from an earlier load.
  EXPECT_EQ(settings_.file.unread, std::vector<std::string>{});
}

}  // namespace
}  // namespace quendal
