/*
 * Checks a reader of INI-style settings, from the raw bytes of a file to the answer for one
 * section and key. Named rows hold a small file or a part of one; each is parsed and asked, as
 * text or as a number, and the answer is compared. Text comes back as UTF-8 whatever the file's
 * encoding and, with the default buffer, holds at most 254 UTF-16 units. The tables go through
 * structure, quotes and cut, defaults, numbers, letter case and encodings. At the end random bytes
 * are read, where only the form of the answer counts.
 */
#include "settings/profile_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>

#include "support/utf16_file.h"

namespace quendal {
namespace {

using namespace std::string_literals;
using testing::Utf16File;

// Gives no buffer size, so the reader's default applies. With "DEF" as the default, a missing key
// can be told from an empty value.
std::string Read(std::string_view file, std::string_view section, std::string_view key,
                 std::string_view def = "DEF") {
  return ReadProfileString(ParseProfile(file), section, key, def);
}

// How many UTF-16 units a valid UTF-8 text has: the unit the cut counts in.
size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) {
    // Continuation bytes (10xxxxxx) are passed over. A lead byte from F0 up starts a character
    // beyond U+FFFF, which takes a surrogate pair: "a😀" is 61 F0 9F 98 80 and counts 1 + 2 = 3.
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

bool IsValidUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // C0 and C1 could only begin overlong forms and F5 and above lie beyond Unicode, so they get
    // 0, as does a continuation byte with no lead byte before it.
    const size_t len = c < 0x80                 ? 1
                       : c >= 0xC2 && c <= 0xDF ? 2
                       : c >= 0xE0 && c <= 0xEF ? 3
                       : c >= 0xF0 && c <= 0xF4 ? 4
                                                : 0;
    // Checked before the loop, so that s[i + k] stays inside the text: E2 82 alone wants three
    // bytes, has two and ends here.
    if (len == 0 || i + len > s.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    i += len;
  }
  return true;
}

// The texts are std::string so that they can hold a NUL; a literal with one needs the s suffix, or
// it would end there.
struct TextCase {
  // Becomes part of the test's name, so it has to be unique within its table and made of letters
  // and digits.
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

// GoogleTest finds this by the argument's type and prints the row's name in place of the raw bytes
// of the struct.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

class ProfileTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ProfileTextTest, ReadsAsTheServiceDoes) {
  const TextCase& c = GetParam();
  EXPECT_EQ(Read(c.file, c.section, c.key), c.expected);
}

// The first match decides, even if it yields nothing: in "k\nk=5" the line without an equals sign
// is found and gives the default, and a second [a] is not searched for m. Blanks go before the NUL
// cut, so in "x \0" the space is not at the end yet and stays. A NUL in front of "[" keeps the
// line from being a section. In the no-break space row the byte A0 is not valid UTF-8, so the file
// is read as Windows-1252 and the value comes back as U+00A0.
INSTANTIATE_TEST_SUITE_P(
    Structure, ProfileTextTest,
    ::testing::Values(
        TextCase{"Plain", "[JPG]\r\nName=abc\r\n", "JPG", "Name", "abc"},
        TextCase{"SectionAndKeyInOtherCase", "[jpg]\nbreite=3\n", "JPG", "BREITE", "3"},
        TextCase{"MissingKey", "[JPG]\nName=abc\n", "JPG", "Endung", "DEF"},
        TextCase{"MissingSection", "[JPG]\nName=abc\n", "Allgemein", "Name", "DEF"},
        TextCase{"KeyOfAnotherSection", "[A]\nx=1\n[B]\ny=2\n", "A", "y", "DEF"},
        TextCase{"BlanksAroundKeyAndValueDropped", "[A]\n \t k \v=\f v w \x1a\n", "A", "k", "v w"},
        TextCase{"BlanksInsideAKeyKept", "[A]\nk  2=x\n", "A", "k 2", "DEF"},
        TextCase{"NoBreakSpaceIsNoBlank", "[A]\nk=\xA0x\xA0\n", "A", "k", "\u00A0x\u00A0"},
        TextCase{"OtherControlCharactersAreNoBlanks", "[A]\nk=\x01x\x1b\n", "A", "k", "\x01x\x1b"},
        TextCase{"NamesAskedForAreTrimmed", "[A]\nk=1\n", " A\t", "\vk ", "1"},
        TextCase{"FirstEqualsSplits", "[A]\nk = a = b\n", "A", "k", "a = b"},
        TextCase{"EmptyKey", "[A]\n\n  \n= e\n", "A", "", "e"},
        TextCase{"EmptyValueIsNotTheDefault", "[A]\nk=\n", "A", "k", ""},
        TextCase{"LineWithoutEqualsReadsAsMissing", "[A]\nk\n", "A", "k", "DEF"},
        TextCase{"LineWithoutEqualsHidesALaterKey", "[A]\nk\nk=5\n", "A", "k", "DEF"},
        TextCase{"FirstKeyWins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        TextCase{"FirstSectionIsTheOnlyOneSearched", "[A]\nk=1\n[a]\nk=2\nm=3\n", "A", "m", "DEF"},
        TextCase{"CommentLineIsAKeyOfItsOwn", "[A]\n;k=1\nk=2\n", "A", "k", "2"},
        TextCase{"CommentLineCanBeAskedFor", "[A]\n;k=1\n", "A", ";k", "1"},
        TextCase{"HashStartsNoComment", "[A]\n#k=1\n", "A", "#k", "1"},
        TextCase{"SectionNameTrimmed", "  [ A ]  \nk=1\n", "A", "k", "1"},
        TextCase{"TextAfterSectionIgnored", "[A] ; note\nk=1\n", "A", "k", "1"},
        TextCase{"SectionRunsToLastBracket", "[A]]\nk=1\n", "A]", "k", "1"},
        TextCase{"SectionWithoutCloseIsIgnored", "[A]\nk=1\n[B\nj=2\n", "A", "j", "2"},
        TextCase{"KeysBeforeAnySectionFoundByEmptyName", "k=1\n[A]\nk=2\n", "", "k", "1"},
        TextCase{"EmptySectionNameIsNeverFound", "[]\nk=1\n", "", "k", "DEF"},
        TextCase{"EmptyNameFindsNoNamedSection", "[A]\nk=1\n", "", "k", "DEF"},
        TextCase{"LoneCarriageReturnEndsALine", "[A]\rk=1\rj=2", "A", "j", "2"},
        TextCase{"NoFinalLineBreak", "[A]\nk=1", "A", "k", "1"},
        TextCase{"ValueEndsAtNul", "[A]\nk=a\0b\nj=2\n"s, "A", "k", "a"},
        TextCase{"TrimmedBeforeTheNulCut", "[A]\nk=x \0\n"s, "A", "k", "x "},
        TextCase{"KeyEndsAtNul", "[A]\nk\0x=1\n"s, "A", "k", "1"},
        TextCase{"SectionEndsAtNul", "[A\0B]\nk=1\n"s, "A", "k", "1"},
        TextCase{"NulBeforeBracketMakesNoSection", "\0[A]\nk=1\n"s, "A", "k", "DEF"},
        TextCase{"EmptyFile", "", "A", "k", "DEF"}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is 254 units; in the row of 300 the "y" is the 254th and the last one kept. Quotes
// shift the result near the limit: 253 units between them come back whole, 254 lose their last,
// and 255 give 254 again. Only a matching pair at both ends is removed, and just one. In the NUL
// row the value ends before the closing quote, so the opening one stays.
INSTANTIATE_TEST_SUITE_P(
    QuotesAndCut, ProfileTextTest,
    ::testing::Values(
        TextCase{"DoubleQuotes", "[A]\nk=\" a \"\n", "A", "k", " a "},
        TextCase{"SingleQuotes", "[A]\nk='b'\n", "A", "k", "b"},
        TextCase{"OnlyOnePairRemoved", "[A]\nk=\"\"x\"\"\n", "A", "k", "\"x\""},
        TextCase{"InnerQuoteKept", "[A]\nk=\"a\"b\"\n", "A", "k", "a\"b"},
        TextCase{"MismatchedQuotesKept", "[A]\nk=\"a'\n", "A", "k", "\"a'"},
        TextCase{"LoneQuoteKept", "[A]\nk=\"\n", "A", "k", "\""},
        TextCase{"EmptyQuotes", "[A]\nk=\"\"\n", "A", "k", ""},
        TextCase{"QuoteBeforeNulIsNoClosingQuote", "[A]\nk=\"a\0\"\n"s, "A", "k", "\"a"},
        TextCase{"KeyQuotesStay", "[A]\n\"k\"=1\n", "A", "\"k\"", "1"},
        TextCase{"Exactly254", "[A]\nk=" + std::string(254, 'x') + "\n", "A", "k", std::string(254, 'x')},
        TextCase{"300CutTo254", "[A]\nk=" + std::string(253, 'x') + "y" + std::string(46, 'z') + "\n", "A",
                 "k", std::string(253, 'x') + "y"},
        TextCase{"Quoted253Whole", "[A]\nk=\"" + std::string(253, 'x') + "\"\n", "A", "k",
                 std::string(253, 'x')},
        TextCase{"Quoted254LosesItsLast", "[A]\nk=\"" + std::string(253, 'x') + "y\"\n", "A", "k",
                 std::string(253, 'x')},
        TextCase{"Quoted255CutTo254", "[A]\nk=\"" + std::string(254, 'x') + "y\"\n", "A", "k",
                 std::string(254, 'x')},
        TextCase{"CutCountsCharactersNotBytes", "[A]\nk=" + std::string(300, '\xE4') + "\n", "A", "k",
                 [] {
                   std::string s;
                   // An "ä" is two bytes in UTF-8, so the fill constructor for a single char
                   // cannot build this. The 254 characters are 508 bytes, which a cut counting
                   // bytes would not return.
                   for (int i = 0; i < 254; ++i) s += "ä";
                   return s;
                 }()},
        TextCase{"VeryLongLine", "[A]\nk=" + std::string(70000, 'x') + "\nj=1\n", "A", "j", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

// The default asked with and what must come back for it; the file itself is the same for each row.
struct DefaultCase {
  const char* name;
  std::string def;
  std::string expected;
};

void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class ProfileDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

// The default goes through the same buffer as a value, after its trailing spaces are dropped.
TEST_P(ProfileDefaultTest, CopiesTheDefaultAsTheService) {
  // The section exists but the key does not, so the answer can come only from the default.
  EXPECT_EQ(Read("[A]\nk=v\n", "A", "missing", GetParam().def), GetParam().expected);
}

// Only spaces at the end are dropped, not tabs, and the first character stays even if it is a
// space: three spaces become one. They go before the quotes are looked at, so "DEF" followed by
// two spaces still loses its pair.
INSTANTIATE_TEST_SUITE_P(Defaults, ProfileDefaultTest,
                         ::testing::Values(DefaultCase{"Plain", ".xxx", ".xxx"}, DefaultCase{"Empty", "", ""},
                                           DefaultCase{"TrailingSpacesDropped", "DEF  ", "DEF"},
                                           DefaultCase{"LeadingSpacesKept", "  DEF", "  DEF"},
                                           DefaultCase{"TabsKept", "\tD\t", "\tD\t"},
                                           DefaultCase{"FirstSpaceStays", "   ", " "},
                                           DefaultCase{"QuotesRemoved", "\"DEF\"  ", "DEF"},
                                           DefaultCase{"Long", std::string(300, 'd'), std::string(254, 'd')}),
                         [](const auto& info) { return std::string(info.param.name); });

// value is the text after the equals sign, quotes included.
struct IntCase {
  const char* name;
  std::string value;
  std::int32_t expected;
};

void PrintTo(const IntCase& c, std::ostream* os) { *os << c.name; }

class ProfileIntTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(ProfileIntTest, ReadsTheLeadingNumber) {
  const Profile profile = ParseProfile("[A]\nk=" + GetParam().value + "\n");
  // The default -7 is what no row with a text to read expects, so it cannot be confused with the 0
  // for a text without digits.
  EXPECT_EQ(ReadProfileInt(profile, "A", "k", -7), GetParam().expected);
}

// Numbers wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1, and 2147483648 gives the smallest
// value, written as -2147483647 - 1 because 2147483648 does not fit an int. Only 29 characters are
// read, so 28 zeros and "42" lose the 2 and give 4. The prefixes are lower case: "0X10" stops at
// the X after a 0. "\x01\x02" stands apart from "42" since the escape would take the digits in.
// Without digits the result is 0; the default is for an empty value only.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ProfileIntTest,
    ::testing::Values(
        IntCase{"Plain", "42", 42}, IntCase{"Blanks", " 42 ", 42}, IntCase{"Plus", "+42", 42},
        IntCase{"Minus", "-42", -42}, IntCase{"MinusZero", "-0", 0}, IntCase{"StopsAtLetter", "42abc", 42},
        IntCase{"StopsAtPoint", "1.5", 1}, IntCase{"Letters", "abc", 0}, IntCase{"SignAlone", "-", 0},
        IntCase{"BlankAfterSign", "- 5", 0}, IntCase{"TwoSigns", "+-5", 0},
        IntCase{"ControlCharactersSkipped",
                "\x01\x02"
                "42",
                42},
        IntCase{"BlanksInsideQuotesSkipped", "\"\t -42\"", -42}, IntCase{"Quoted", "\"42\"", 42},
        IntCase{"QuotedBlank", "\" \"", 0}, IntCase{"Hex", "0x1F", 31}, IntCase{"NegativeHex", "-0x10", -16},
        IntCase{"UpperCaseXIsNoPrefix", "0X10", 0}, IntCase{"Octal", "0o17", 15},
        IntCase{"Binary", "0b101", 5}, IntCase{"DigitBeyondBase", "0b2", 0}, IntCase{"PrefixAlone", "0x", 0},
        IntCase{"Max", "2147483647", 2147483647}, IntCase{"WrapsAboveMax", "2147483648", -2147483647 - 1},
        IntCase{"WrapsModulo2To32", "4294967297", 1}, IntCase{"WrapsBelowMin", "-2147483649", 2147483647},
        IntCase{"HugeWraps", "99999999999999999999", 1661992959}, IntCase{"AllBitsHex", "0xFFFFFFFF", -1},
        IntCase{"TwentyNineCharactersRead", std::string(27, '0') + "42", 42},
        IntCase{"ThirtiethCharacterCut", std::string(28, '0') + "42", 4},
        IntCase{"QuotedTwentyNineLosesItsLast", "\"" + std::string(27, '0') + "42\"", 4},
        IntCase{"FullWidthDigitIsNoDigit", "\xEF\xBC\x91", 0}, IntCase{"EmptyGivesDefault", "", -7},
        IntCase{"EmptyQuotesGiveDefault", "\"\"", -7}),
    [](const auto& info) { return std::string(info.param.name); });

// The same text read both ways, as a wrapped 32-bit number and as a 64-bit one.
struct UnwrappedCase {
  const char* name;
  std::string value;
  std::int32_t wrapped;
  std::int64_t unwrapped;
};

void PrintTo(const UnwrappedCase& c, std::ostream* os) { *os << c.name; }

class ProfileUnwrappedIntTest : public ::testing::TestWithParam<UnwrappedCase> {};

// Both readers are asked on one profile, so a difference comes from the wrap alone.
TEST_P(ProfileUnwrappedIntTest, KeepsWhatTheWrapLoses) {
  const Profile profile = ParseProfile("[A]\nk=" + GetParam().value + "\n");
  EXPECT_EQ(ReadProfileInt(profile, "A", "k", -7), GetParam().wrapped);
  EXPECT_EQ(ReadProfileIntUnwrapped(profile, "A", "k", -7), GetParam().unwrapped);
}

// 4294967298 is 2^32 + 2 and -4294967294 is 2 - 2^32, so both wrap to 2 and only the wide result
// tells them from a real 2. Beyond its range the wide result is held at 2^62 or -2^62. The wrapped
// one still keeps the low 32 bits of the full number, so there it cannot be derived from the wide
// one, whose low 32 bits are zero.
INSTANTIATE_TEST_SUITE_P(Numbers, ProfileUnwrappedIntTest,
                         ::testing::Values(UnwrappedCase{"Small", "-3", -3, -3},
                                           UnwrappedCase{"WrapsToTwo", "4294967298", 2, 4294967298},
                                           UnwrappedCase{"NegativeWrapsToTwo", "-4294967294", 2, -4294967294},
                                           UnwrappedCase{"HexWrapsToOne", "0x100000001", 1, 0x100000001},
                                           UnwrappedCase{"HugeIsHeld", "99999999999999999999", 1661992959,
                                                         std::int64_t{1} << 62},
                                           UnwrappedCase{"HugeNegativeIsHeld", "-99999999999999999999",
                                                         -1661992959, -(std::int64_t{1} << 62)},
                                           UnwrappedCase{"EmptyGivesDefault", "", -7, -7}),
                         [](const auto& info) { return std::string(info.param.name); });

// Four ways to the default: no such key, no such section, a line without an equals sign, and a
// value that is empty because it ends at its NUL. The s suffix keeps that NUL in the text.
TEST(ProfileIntTest, MissingGivesDefault) {
  const Profile profile = ParseProfile("[A]\nnoequals\nk=\0"s);
  EXPECT_EQ(ReadProfileInt(profile, "A", "absent", 9), 9);
  EXPECT_EQ(ReadProfileInt(profile, "B", "k", 9), 9);
  EXPECT_EQ(ReadProfileInt(profile, "A", "noequals", 9), 9);
  EXPECT_EQ(ReadProfileInt(profile, "A", "k", 9), 9);
}

// One spelling stands in the file, the other is asked for; found says whether they count as the
// same key.
struct CaseFoldCase {
  const char* name;
  std::string fileKey;
  std::string askedKey;
  bool found;
};

void PrintTo(const CaseFoldCase& c, std::ostream* os) { *os << c.name; }

class ProfileCaseTest : public ::testing::TestWithParam<CaseFoldCase> {};

TEST_P(ProfileCaseTest, MatchesAsciiAndLatin1LettersWithoutCase) {
  const CaseFoldCase& c = GetParam();
  // The file as UTF-8 with BOM, so that the same letters arrive whatever they are.
  const std::string file = "\xEF\xBB\xBF[Sektion]\n" + c.fileKey + "=1\n";
  // The section differs in case as well, so every row also relies on the plain ASCII match.
  EXPECT_EQ(Read(file, "SEKTION", c.askedKey), c.found ? "1" : "DEF") << c.fileKey << " / " << c.askedKey;
}

// Adding 0x20 is not enough to pair the letters. "×" (D7) and "÷" (F7) lie that far apart and must
// stay different, "ß" (DF) and "ÿ" (FF) do too, and "Ÿ" is U+0178. The pairs for "š", "ž" and "œ"
// also lie outside Latin-1.
INSTANTIATE_TEST_SUITE_P(
    Letters, ProfileCaseTest,
    ::testing::Values(CaseFoldCase{"Ascii", "breite", "BREITE", true},
                      CaseFoldCase{"Umlaut", "höhe", "HÖHE", true}, CaseFoldCase{"Grave", "à", "À", true},
                      CaseFoldCase{"Thorn", "þ", "Þ", true}, CaseFoldCase{"YDiaeresis", "ÿ", "Ÿ", true},
                      CaseFoldCase{"Caron", "šž", "ŠŽ", true}, CaseFoldCase{"Ligature", "œ", "Œ", true},
                      CaseFoldCase{"SharpSIsItself", "ß", "ß", true},
                      CaseFoldCase{"SharpSIsNotSS", "ß", "SS", false},
                      CaseFoldCase{"DivisionIsNotMultiplication", "÷", "×", false},
                      CaseFoldCase{"OtherAccentDiffers", "é", "È", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodingCase {
  const char* name;
  std::string file;
  std::string expected;  // the value of [JPG] Höhe
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class ProfileEncodingTest : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(ProfileEncodingTest, DecodesTheFile) {
  // The key has an umlaut itself, so it is found only if the file's names were decoded properly;
  // otherwise the answer is DEF.
  EXPECT_EQ(Read(GetParam().file, "JPG", "Höhe"), GetParam().expected);
}

// Without a mark a file is either all UTF-8 or all Windows-1252: the F6 in the key of the
// look-alike row makes C3 A4 two characters, "Ã¤". With the UTF-8 mark, bad bytes are replaced and
// the rest stays UTF-8. The unfinished E2 82 gives one replacement, E0 80 80 gives two and F0 80
// 80 80 three. A second mark is text before "[", so that line opens no section. "\xDF" and "e" are
// separate literals, because e is a hex digit.
INSTANTIATE_TEST_SUITE_P(
    Encodings, ProfileEncodingTest,
    ::testing::Values(
        EncodingCase{"Cp1252",
                     "[JPG]\nH\xF6he=Gr\xF6\xDF"
                     "e \x80\n",
                     "Größe €"},
        EncodingCase{"Utf8WithBom", "\xEF\xBB\xBF[JPG]\nHöhe=Größe €\n", "Größe €"},
        EncodingCase{"Utf8WithoutBom", "[JPG]\nHöhe=Größe €\n", "Größe €"},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        EncodingCase{"Utf8WithoutBomButOneBadByte", "[JPG]\nHöhe=Größe\nX=\xF6\n", "DEF"},
        EncodingCase{"Cp1252LookingLikeUtf8", "[JPG]\nH\xF6he=\xC3\xA4\n", "Ã¤"},
        EncodingCase{"BadBytesWithBomReplaced", "\xEF\xBB\xBF[JPG]\nHöhe=<\xFF\xC3\xA4\xE2\x82>\n",
                     "<\uFFFDä\uFFFD>"},
        EncodingCase{"OverlongWithBomIsTwoReplacements", "\xEF\xBB\xBF[JPG]\nHöhe=<\xE0\x80\x80>\n",
                     "<\uFFFD\uFFFD>"},
        EncodingCase{"LargestOverlongOfThreeWithBomIsTwoReplacements",
                     "\xEF\xBB\xBF[JPG]\nHöhe=<\xE0\x9F\xBF>\n", "<\uFFFD\uFFFD>"},
        EncodingCase{"OverlongOfFourWithBomIsThreeReplacements",
                     "\xEF\xBB\xBF[JPG]\nHöhe=<\xF0\x80\x80\x80>\n", "<\uFFFD\uFFFD\uFFFD>"},
        EncodingCase{"SurrogateWithBomIsTwoReplacements", "\xEF\xBB\xBF[JPG]\nHöhe=<\xED\xA0\x80>\n",
                     "<\uFFFD\uFFFD>"},
        EncodingCase{"TooLargeWithBomIsThreeReplacements", "\xEF\xBB\xBF[JPG]\nHöhe=<\xF4\x90\x80\x80>\n",
                     "<\uFFFD\uFFFD\uFFFD>"},
        EncodingCase{"InvalidLeadBytesEachReplaced", "\xEF\xBB\xBF[JPG]\nHöhe=<\xC0\x80\xF5>\n",
                     "<\uFFFD\uFFFD\uFFFD>"},
        EncodingCase{"SecondBomIsText", "\xEF\xBB\xBF\xEF\xBB\xBF[JPG]\nHöhe=1\n", "DEF"},
        EncodingCase{"Utf16LittleEndian", Utf16File(u"[JPG]\r\nHöhe=Größe €\r\n", false), "Größe €"},
        EncodingCase{"Utf16BigEndian", Utf16File(u"[JPG]\r\nHöhe=Größe €\r\n", true), "Größe €"},
        EncodingCase{"Utf16OddByteDropped", Utf16File(u"[JPG]\r\nHöhe=x", false) + "\x41", "x"},
        EncodingCase{"Utf16LoneSurrogateReplaced", Utf16File(u"[JPG]\r\nHöhe=a\xD800z", false), "a\uFFFDz"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileEncodingTest, Cp1252HighHalfMapsEveryPosition) {
  std::string file = "[A]\nk=";
  // The first of these bytes, 80, cannot start a UTF-8 character, so the file is read as
  // Windows-1252.
  for (int b = 0x80; b <= 0xFF; ++b) file.push_back(static_cast<char>(b));
  const std::string value = Read(file, "A", "k");
  // The five positions that Windows-1252 leaves unassigned (81, 8D, 8F, 90 and 9D) come back as
  // the control characters of the same number. With 128 characters the value stays below the cut.
  EXPECT_EQ(value,
            "€\u0081‚ƒ„…†‡ˆ‰Š‹Œ\u008DŽ\u008F\u0090‘’“”•–—˜™š›œ\u009DžŸ"
            "\u00A0¡¢£¤¥¦§¨©ª«¬\u00AD®¯°±²³´µ¶·¸¹º»¼½¾¿ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖ×ØÙÚÛÜÝÞßàáâãäåæçèéêëìíîïðñòóôõ"
            "ö÷øùúûüýþÿ");
}

// Each emoji is four bytes in UTF-8 and two units in UTF-16, so 200 of them are 400 units, well
// past the limit. The "a" puts the pairs on odd positions, where the limit falls inside one.
TEST(ProfileCutTest, CutNeverSplitsASurrogatePair) {
  std::string emojis;
  for (int i = 0; i < 200; ++i) emojis += "😀";
  // 254 units are 127 whole pairs; after a one-unit "a" only 126 pairs fit before the 254th unit.
  std::string expectedEven, expectedOdd = "a";
  for (int i = 0; i < 127; ++i) expectedEven += "😀";
  for (int i = 0; i < 126; ++i) expectedOdd += "😀";
  EXPECT_EQ(Read("\xEF\xBB\xBF[A]\nk=" + emojis + "\n", "A", "k"), expectedEven);
  // "a" and 126 pairs are 253 units; the last place stays empty rather than take half a pair.
  EXPECT_EQ(Read("\xEF\xBB\xBF[A]\nk=a" + emojis + "\n", "A", "k"), expectedOdd);
}

// One unit of the buffer is set aside, so a size of 4 leaves three: "abcdef" gives "abc". The
// quoted "abc" loses its last letter, as 254 quoted units do with the default size. Sizes 1 and 0
// leave no room and give an empty text.
TEST(ProfileCutTest, SmallerBufferCutsEarlier) {
  const Profile profile = ParseProfile("[A]\nk=abcdef\nq=\"abc\"\n");
  EXPECT_EQ(ReadProfileString(profile, "A", "k", "", 4), "abc");
  EXPECT_EQ(ReadProfileString(profile, "A", "q", "", 4), "ab");
  EXPECT_EQ(ReadProfileString(profile, "A", "k", "", 1), "");
  EXPECT_EQ(ReadProfileString(profile, "A", "k", "", 0), "");
}

// Whatever the bytes, the reader answers: valid UTF-8, never more than the buffer holds.
TEST(ProfileRobustnessTest, AnyBytesGiveAnAnswer) {
  // Long runs of one structural character, then lead bytes that are never completed. The UTF-16
  // file has 99999 bytes of D8: 49999 high surrogates without a partner and one odd byte. The last
  // file makes section, key and value far longer than the buffer.
  std::vector<std::string> files = {
      std::string(100000, '['),
      std::string(100000, '='),
      std::string(100000, ']'),
      std::string(100000, '\n'),
      std::string(100000, '\xF0'),
      "\xEF\xBB\xBF" + std::string(100000, '\xE2'),
      "\xFF\xFE" + std::string(99999, '\xD8'),
      "[" + std::string(100000, 'A') + "]\n" + std::string(100000, 'k') + "=" + std::string(100000, 'v'),
  };
  // The seed is fixed and the standard defines the sequence of mt19937, so a failing file comes up
  // again on the next run.
  std::mt19937 random(20261222);
  // Brackets, quotes, blanks, line ends and pieces of UTF-8 and of byte order marks, so that
  // random files often form sections and keys. The NUL inside belongs to it; the one that ends the
  // literal is left out by the - 1 below.
  const char alphabet[] = "[]=;\"' \t\r\n\0\x1a\xC3\xA4\xE2\x82\xAC\xF0\x9F\xFF\xFEkAx09";
  for (int i = 0; i < 300; ++i) {
    std::string file(random() % 400, '\0');
    // Odd rounds take any byte, even ones draw from the alphabet.
    for (char& c : file)
      c = (i % 2) ? static_cast<char>(random()) : alphabet[random() % (sizeof alphabet - 1)];
    if (i % 3 == 0) file.insert(0, "\xEF\xBB\xBF");
    // Comes second and so lands in front: when i is a multiple of 15, the file starts as UTF-16
    // and the UTF-8 mark is part of its text.
    if (i % 5 == 0) file.insert(0, "\xFF\xFE");
    files.push_back(file);
  }
  for (const std::string& file : files) {
    const Profile profile = ParseProfile(file);
    // The empty section name reaches keys that stand before any section.
    for (const char* section : {"", "A", "a"}) {
      for (const char* key : {"", "k", "K", "x"}) {
        const std::string value = ReadProfileString(profile, section, key, "DEF");
        EXPECT_TRUE(IsValidUtf8(value));
        EXPECT_LE(Utf16Length(value), 254u);
        // The number is not compared, since random text can give any; the call only has to return.
        ReadProfileInt(profile, section, key, 0);
      }
    }
  }
}

}  // namespace
}  // namespace quendal
