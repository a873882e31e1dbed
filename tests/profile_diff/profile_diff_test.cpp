// Our profile reader against the real Windows profile service under Wine: every file of the
// table is read by both, through the same section and key names, and must give the same texts
// and numbers. Where we differ on purpose, the case says so and names what each side gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/utf8.h"
#include "settings/profile_reader.h"
#include "tests/support/gcc12_restrict.h"
#include "tests/support/hex.h"
#include "tests/support/utf16_file.h"

namespace quendal {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing::FromHex;
using testing::ToHex;
using testing::Utf16File;

// The integer flag picks both the kind of call and which of the two defaults is sent; the other
// default stays unused.
struct Query {
  std::string section;
  std::string key;
  bool integer = false;
  std::string textDefault = "DEF";
  // Neither -7 nor DEF is the value of a key in the table's files, so a fallback to the default
  // can be told from a value that was read.
  std::int32_t intDefault = -7;
  // Only where we differ on purpose: what the service gives, and what we give.
  std::optional<std::string> serviceGives;
  // When this is set, the test holds each side to its own recorded text and skips the comparisons
  // of bytes, count and wide text.
  std::optional<std::string> weGive;
};

Query Text(std::string section, std::string key, std::string def = "DEF") {
  Query q;
  q.section = std::move(section);
  q.key = std::move(key);
  q.textDefault = std::move(def);
  return q;
}

// Built on Text, so textDefault stays DEF; AskService sends intDefault instead once integer is
// true.
Query Int(std::string section, std::string key, std::int32_t def = -7) {
  Query q = Text(std::move(section), std::move(key));
  q.integer = true;
  q.intDefault = def;
  return q;
}

// Sets both texts together, which the test relies on: it looks at weGive alone and then reads
// serviceGives. This works for text queries, because the test finishes an integer query before it
// looks at weGive.
Query Differs(std::string section, std::string key, std::string service, std::string ours) {
  Query q = Text(std::move(section), std::move(key));
  q.serviceGives = std::move(service);
  q.weGive = std::move(ours);
  return q;
}

// The name has three uses: the stem of the .ini file, the key under which the answers are stored,
// and the suffix of the test's name. It must therefore be unique, and GoogleTest wants letters and
// digits in it.
struct DiffCase {
  const char* name;
  // Without a value nothing is written, but the service is still asked for that path. Our side
  // then parses empty text, so NoFile and EmptyFile differ for the service alone.
  std::optional<std::string> file;  // none: no file at all
  std::vector<Query> queries;
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter; without it the
// output would be a dump of the struct's raw bytes.
void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name; }

// The counterpart of KeyPerValue: prefix k and count 3 ask for k0, k1 and k2. The count has to be
// the size of the value table, since a smaller one would silently leave the last values unasked.
std::vector<Query> Keys(const std::string& section, const std::string& prefix, int count,
                        bool integer = false) {
  std::vector<Query> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(integer ? Int(section, prefix + std::to_string(i))
                          : Text(section, prefix + std::to_string(i)));
  }
  return out;
}

// A file "[A]" with one key per value: k0=values[0], k1=values[1], ...
std::string KeyPerValue(const std::vector<std::string>& values) {
  // Values go in without escaping, so blanks, quotes and control bytes reach both readers as they
  // stand. A value with a line break in it would start a new line of the file and upset the
  // numbering.
  std::string file = "[A]\r\n";
  QUENDAL_GCC12_RESTRICT_OFF
  for (size_t i = 0; i < values.size(); ++i) file += "k" + std::to_string(i) + "=" + values[i] + "\r\n";
  QUENDAL_GCC12_RESTRICT_ON
  return file;
}

// The count constructor of std::string repeats a single byte; this also repeats characters of
// several bytes, such as the two of ä or the four of an emoji. A count of zero gives an empty
// string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kBom = "\xEF\xBB\xBF";

// The control bytes and the 42 after them are separate literals because a hex escape takes in all
// hex digits that follow: joined, the second escape would read as \x0242. None of these integer
// tables states an expected number; the service's answer is the expectation.
const std::vector<std::string> kIntSignsAndBlanks = {" 42",
                                                     "+42",
                                                     "-42",
                                                     "- 5",
                                                     "+-5",
                                                     "--5",
                                                     "\"\t-42\"",
                                                     "\x01\x02"
                                                     "42",
                                                     "\" 42 \"",
                                                     "-0",
                                                     "+"};
// Signs, prefixes in both letter cases, digits that do not belong to the base (0b2, 0o9) and
// prefixes without digits show where parsing stops and what is left then.
const std::vector<std::string> kIntLettersAndBases = {
    "42abc", "abc",   "1.5",   "1,5", "0x1F", "0X10", "-0x10", "+0x10", "0x+10", "0o17",
    "0O17",  "0b101", "0B101", "0b2", "0o9",  "0x",   "0xg",   "0x1g",  "1e3",   "\"7\""};
// The values lie around the limits of 16, 32 and 64 bits, so that wrapping can be told from
// clamping. 4294967297 is 2^32 + 1 and gives 1 when cut to 32 bits; 65538 is 2^16 + 2 and would
// give 2 if cut to 16 bits.
const std::vector<std::string> kIntOverflow = {
    "2147483647",  "2147483648", "-2147483648", "-2147483649",          "4294967295",
    "4294967296",  "4294967297", "-4294967295", "99999999999999999999", "0xFFFFFFFF",
    "0x100000002", "32768",      "65538"};
// These are about length, not size: 29 and 30 characters, then 31 and 30 with the quotes counted,
// then forty ones. The 42 stands at the end behind zeros, so losing one digit turns it into 4 and
// shows in the number.
const std::vector<std::string> kIntBuffer = {std::string(27, '0') + "42", std::string(28, '0') + "42",
                                             "\"" + std::string(27, '0') + "42\"",
                                             "\"" + std::string(26, '0') + "42\"", std::string(40, '1')};
// Besides plain pairs there are lone quotes, pairs of unlike quotes, doubled pairs, and blanks
// inside and outside the quotes, because stripping and trimming can affect each other.
const std::vector<std::string> kQuotes = {"\"quoted\"", "' x '",  "\"a'",     "\"",        "'",
                                          "\"\"",       "''",     "\"a\"b\"", "\"\"x\"\"", " \" a \" ",
                                          "\"a\" ",     "x\"y\"", "\"'\""};
// Lengths just around 254, where a cut by one character more or less would show. Quotes or blanks
// add two, so the text on the line is 255 to 257 long while the part inside has 253 to 255. The
// last value is longer than a 16-bit length can hold.
const std::vector<std::string> kLong = {std::string(253, 'a'),
                                        std::string(254, 'b'),
                                        std::string(255, 'c'),
                                        std::string(300, 'd'),
                                        "\"" + std::string(253, 'e') + "\"",
                                        "\"" + std::string(254, 'f') + "\"",
                                        "\"" + std::string(255, 'g') + "\"",
                                        " " + std::string(254, 'h') + " ",
                                        std::string(70000, 'i')};
// The file made from these has no BOM, and the lone bytes A0, 85 and AD are not valid UTF-8, so
// both sides have to take it as code page 1252.
const std::vector<std::string> kControls = {"\x01x\x01", "\x1bx\x1b", "\x7fx\x7f", "\x0bx\x0c", "\x1ax\x1a",
                                            "\xA0x\xA0", "\x85x\x85", "\xADx\xAD", "\t x \t"};
// Stray and cut-off sequences, overlong forms, surrogates and code points above U+10FFFF. The last
// four are valid and sit at the edges: U+FFFF, U+D7FF, U+E000 and U+10FFFF. The angle brackets
// show whether a bad sequence swallows the character after it.
const std::vector<std::string> kBadUtf8 = {"<\xFF>",
                                           "<\xC3>",
                                           "<\xC3x>",
                                           "<\xC3\xC3\xA4>",
                                           "<\xE2\x82>",
                                           "<\xE2\x82x>",
                                           "<\xF0\x9F\x98>",
                                           "<\x80\x80>",
                                           "<\xC0\x80>",
                                           "<\xC1\xBF>",
                                           "<\xE0\x80\x80>",
                                           "<\xE0\x9F\xBF>",
                                           "<\xED\xA0\x80>",
                                           "<\xED\xBF\xBF>",
                                           "<\xF0\x80\x80\x80>",
                                           "<\xF4\x90\x80\x80>",
                                           "<\xF5\x80>",
                                           "<\xF8\x88\x80\x80\x80>",
                                           "<\xEF\xBF\xBF>",
                                           "<\xED\x9F\xBF>",
                                           "<\xEE\x80\x80>",
                                           "<\xF4\x8F\xBF\xBF>"};
// Characters that some trimming rules count as blank, on both sides of an x: if a reader trims
// them, the text shrinks to x.
const std::vector<std::string> kUnicodeBlanks = {"\u0085x\u0085", "\u00A0x\u00A0", "\u2000x\u2000",
                                                 "\u2028x\u2028", "\u3000x\u3000", "\uFEFFx\uFEFF"};

// Called twice, by AskService and by the instantiation at the end. Answers are matched to queries
// by case name and position, so both calls must give the same cases in the same order; nothing
// here may depend on time, environment or chance.
std::vector<DiffCase> Cases() {
  std::vector<DiffCase> cases = {
      {"Plain", "[JPG]\r\nName=abc\r\n", {Text("JPG", "Name"), Text("JPG", "Endung", ".xxx")}},
      {"SectionAndKeyCase",
       "[jpg]\r\nbreite=3\r\nNAME=n\r\n",
       {Text("JPG", "Breite"), Text("Jpg", "BREITE"), Text("jPg", "name")}},
      {"MissingKeyAndSection",
       "[JPG]\r\nName=abc\r\n",
       {Text("JPG", "Nix"), Text("Nix", "Name"), Text("", "Name")}},
      {"Blanks",
       "[A]\r\n \t k \v=\f v w \x1a\r\nk2 = \t\r\nk  3=3\r\n",
       {Text("A", "k"), Text(" A ", "\tk\x1a"), Text("A", "k2"), Text("A", "k 3"), Text("A", "k  3")}},
      {"Quotes", KeyPerValue(kQuotes), Keys("A", "k", static_cast<int>(kQuotes.size()))},
      {"QuotedKeys",
       "[A]\r\n\"k\"=1\r\n'j' = \"2\" \r\n",
       {Text("A", "k"), Text("A", "\"k\""), Text("A", "j"), Text("A", "'j'")}},
      {"Comments",
       "[A]\r\n;c=5\r\n ;d=6\r\n#e=7\r\n; nur Text\r\nk=1 ; kein Kommentar\r\n",
       {Text("A", ";c"), Text("A", "c"), Text("A", ";d"), Text("A", "d"), Text("A", "#e"),
        Text("A", "; nur Text"), Text("A", "k")}},
      {"CommentedSection",
       ";[B]\r\nk=1\r\n[B]\r\nk=2\r\n",
       {Text("B", "k"), Text("", "k"), Text("", ";[B]")}},
      {"DuplicateSections",
       "[A]\r\nk=1\r\n[B]\r\nk=b\r\n[a]\r\nk=2\r\nm=3\r\n",
       {Text("A", "k"), Text("A", "m"), Text("B", "k")}},
      {"DuplicateKeys",
       "[A]\r\nk=1\r\nK=2\r\nj\r\nj=3\r\ni=\r\ni=4\r\n",
       {Text("A", "k"), Text("A", "j"), Text("A", "i"), Int("A", "j"), Int("A", "i")}},
      {"LinesWithoutEquals",
       "[A]\r\nnoeq\r\n  nur Wörter  \r\nG]\r\n",
       {Text("A", "noeq"), Int("A", "noeq"), Text("A", "nur W\xC3\xB6rter"), Text("A", "G]"), Text("A", "G"),
        Text("A", "noeq", "")}},
      {"SectionLines",
       "  [ A ]  \r\n k = 1 \r\n[B] ; "
       "c\r\nk=2\r\n[C]x\r\nk=3\r\n[D\r\nk4=4\r\n[E]]\r\nk=5\r\n[[F]\r\nk=6\r\n",
       {Text("A", "k"), Text("B", "k"), Text("C", "k"), Text("C", "k4"), Text("D", "k4"), Text("[D", "k4"),
        Text("E", "k"), Text("E]", "k"), Text("F", "k"), Text("[F", "k")}},
      {"EmptySectionNames",
       "top=1\r\n[]\r\ntop=2\r\nx=3\r\n[ ]\r\ny=4\r\n",
       {Text("", "top"), Text(" ", "top"), Text("", "x"), Text("", "y")}},
      {"OnlyEmptySection", "[]\r\ntop=2\r\n", {Text("", "top")}},
      {"LineEnds",
       "[A]\r\nk1=a\rk2=b\r\n\r\nk3=c\n\rk4=d\n\nk5=e",
       {Text("A", "k1"), Text("A", "k2"), Text("A", "k3"), Text("A", "k4"), Text("A", "k5")}},
      {"CtrlZAndFormFeedEndNoLine",
       "[A]\r\nk=1\x1a\r\nj=2\r\n\x1a\x1a\x1am=3\x1ax=4\r\nf=1\x0cg=2\r\n",
       {Text("A", "k"), Text("A", "j"), Text("A", "m"), Text("A", "m\x1ax"), Text("A", "f"), Text("A", "g")}},
      {"NoFinalLineBreak", "[A]\r\nk=letzte", {Text("A", "k"), Int("A", "k")}},
      {"NoFinalLineBreakAfterSection", "[A]", {Text("A", "k")}},
      {"EmptyFile", "", {Text("A", "k"), Int("A", "k")}},
      {"NoFile", std::nullopt, {Text("A", "k"), Int("A", "k"), Text("A", "k", "")}},
      {"LongValues", KeyPerValue(kLong), Keys("A", "k", static_cast<int>(kLong.size()))},
      {"Defaults",
       "[A]\r\nk=v\r\n",
       {Text("A", "x", "DEF  "), Text("A", "x", "  DEF"), Text("A", "x", "\"DEF\"  "), Text("A", "x", "   "),
        Text("A", "x", "\tD\t"), Text("A", "x", "'"), Text("A", "x", "\"DEF' "), Text("A", "x", ""),
        Text("A", "x", std::string(300, 'x')), Text("A", "x", "\"" + std::string(254, 'y') + "\""),
        Text("A", "x", "H\xC3\xB6he \xE2\x82\xAC")}},
      {"EmptyValues",
       "[A]\r\nv=\r\nw= \t \r\nq=\"\"\r\n",
       {Text("A", "v"), Text("A", "w"), Text("A", "q"), Int("A", "v"), Int("A", "w"), Int("A", "q")}},
      {"NulBytes",
       "[A]\r\nk0=a\0b\r\nk1=x \0\r\nk2= \0x\r\nk3=\0\r\nk4=\"a\0\"\r\nk5\0=5\r\n\0k6=6\r\n[B\0C]\r\nk=b\r\n"
       "[\0]\r\nk=leer\r\n"s,
       {Text("A", "k0"), Text("A", "k1"), Text("A", "k2"), Text("A", "k3"), Int("A", "k3"), Text("A", "k4"),
        Text("A", "k5"), Text("A", ""), Text("B", "k"), Text("", "k")}},
      {"NulBeforeSection", "\0[A]\r\nk=1\r\n"s, {Text("A", "k"), Text("", "k")}},
      {"ControlCharacters", KeyPerValue(kControls), Keys("A", "k", static_cast<int>(kControls.size()))},
      {"Cp1252Umlauts",
       "[JPG]\r\nH\xF6he=Gr\xF6\xDF"
       "e \xE4\xFC\r\nName=M\xFCller\r\n",
       {Text("JPG", "Höhe"), Text("jpg", "höhe"), Text("JPG", "Name"), Text("JPG", "Hoehe")}},
      {"Cp1252HighHalf",
       [] {
         // One value holding the 128 bytes from 80 to FF, which puts the whole upper half of the
         // code page through the comparison in a single query.
         std::string f = "[A]\r\nk=";
         // The counter is an int because an unsigned char could never pass FF, and the loop would
         // not end.
         for (int b = 0x80; b <= 0xFF; ++b) f.push_back(static_cast<char>(b));
         return f + "\r\n";
       }(),
       {Text("A", "k")}},
      {"Cp1252Keys",
       "[\xC4rger]\r\n\x80=euro\r\n\xDF=s\r\n\xB5=my\r\n",
       {Text("Ärger", "€"), Text("Ärger", "ß"), Text("Ärger", "SS"), Text("Ärger", "µ"), Text("Ärger", "Μ")}},
      {"IntegerSignsAndBlanks", KeyPerValue(kIntSignsAndBlanks),
       Keys("A", "k", static_cast<int>(kIntSignsAndBlanks.size()), true)},
      {"IntegerLettersAndBases", KeyPerValue(kIntLettersAndBases),
       Keys("A", "k", static_cast<int>(kIntLettersAndBases.size()), true)},
      {"IntegerOverflow", KeyPerValue(kIntOverflow),
       Keys("A", "k", static_cast<int>(kIntOverflow.size()), true)},
      {"IntegerBuffer", KeyPerValue(kIntBuffer), Keys("A", "k", static_cast<int>(kIntBuffer.size()), true)},
      {"IntegerMissing",
       "[A]\r\nnoeq\r\nleer=\r\n",
       {Int("A", "nix", 9), Int("B", "leer", 9), Int("A", "noeq", 9), Int("A", "leer", 9),
        Int("A", "nix", -40000)}},
      {"Utf8WithBom",
       kBom + "[JPG]\r\nHöhe=Größe €\r\nName=日本 😀\r\n",
       {Text("JPG", "Höhe"), Text("jpg", "höhe"), Text("JPG", "Name")}},
      {"Utf8WithBomBadBytes", kBom + KeyPerValue(kBadUtf8),
       Keys("A", "k", static_cast<int>(kBadUtf8.size()))},
      {"Utf8WithBomUnicodeBlanks", kBom + KeyPerValue(kUnicodeBlanks),
       Keys("A", "k", static_cast<int>(kUnicodeBlanks.size()))},
      {"Utf8WithBomLong",
       kBom + "[A]\r\nk=\"" + Repeat("ä", 300) + "\"\r\nm=" + Repeat("😀", 200) + "\r\n",
       {Text("A", "k"), Text("A", "m")}},
      {"Utf8WithBomDigits",
       kBom + "[A]\r\na=１２\r\nb=4２\r\nc=\u00A042\r\n",
       {Int("A", "a"), Int("A", "b"), Int("A", "c")}},
      {"Utf8SecondBom", kBom + kBom + "[A]\r\nk=1\r\n", {Text("A", "k")}},
      {"Utf8PartBom", "\xEF\xBB[A]\r\nk=1\r\n", {Text("A", "k")}},
      {"Utf16LittleEndian",
       Utf16File(u"[JPG]\r\nHöhe=Größe €\r\nName=日本\r\n", false),
       {Text("JPG", "Höhe"), Text("JPG", "Name")}},
      {"Utf16BigEndian", Utf16File(u"[JPG]\r\nHöhe=Größe €\r\n", true), {Text("JPG", "Höhe")}},
      {"Utf16WithoutBomIsNotUtf16",
       Utf16File(u"[JPG]\r\nName=x\r\n", false).substr(2),
       {Text("JPG", "Name")}},
      {"Utf8WithoutBomButOneBadByte",
       "[JPG]\r\nHöhe=Größe\r\nName=Gr\xF6\xDF"
       "e\r\n",
       {Text("JPG", "Höhe"), Text("JPG", "HÃ¶he"), Text("JPG", "Name")}},
      {"Torvane",
       "; Einstellungen von Quendal\r\n"
       "[Allgemein]\r\n"
       "Ausgabe = %{Dateipfad}\\Bilder\\%{Datum}\r\n"
       "Auto = 1\r\n"
       "\r\n"
       "[JPG]\r\n"
       "Name = \"%{Dateiname}_%{Projekt} \"\r\n"
       "Endung = .jpg\r\n"
       "Breite = 12,5\r\n"
       "H\xF6he = 7\r\n"
       "DPI=300\r\n",
       {Text("Allgemein", "Ausgabe", ""), Int("Allgemein", "Auto", 0), Text("JPG", "Name", ""),
        Text("JPG", "Endung", ".xxx"), Text("JPG", "Breite", "8"), Text("JPG", "Höhe", "4,5"),
        Text("JPG", "DPI", "100")}},

      // The mended fault: a file saved as UTF-8 without BOM, which the service reads as Windows-1252.
      {"MendUtf8WithoutBom",
       "[JPG]\r\nHöhe=6\r\nName=Größe €\r\n",
       {Differs("JPG", "Höhe", "DEF", "6"), Differs("JPG", "Name", "GrÃ¶ÃŸe â‚¬", "Größe €")}},
      // Latin-1 letters in another case: the service under Wine folds ASCII letters only; Windows
      // and we fold these too.
      {"LatinCaseCp1252",
       "[JPG]\r\nH\xF6he=6\r\n\xE4=a\r\n\x9A\x9C\x9E\xFF=b\r\n\xFE=c\r\n",
       {Differs("JPG", "HÖHE", "DEF", "6"), Differs("JPG", "Ä", "DEF", "a"),
        Differs("JPG", "ŠŒŽŸ", "DEF", "b"), Differs("JPG", "Þ", "DEF", "c"), Text("JPG", "höhe"),
        Text("JPG", "ä")}},
      {"LatinCaseUtf8WithBom",
       kBom + "[ÄRGER]\r\nHÖHE=6\r\n",
       {Differs("ärger", "HÖHE", "DEF", "6"), Differs("ÄRGER", "höhe", "DEF", "6"), Text("ÄRGER", "HÖHE")}},
  };
  return cases;
}

// The W function's text, as its UTF-16LE bytes came through the probe.
std::string Utf16LeToUtf8(std::string_view bytes) {
  std::u16string units;
  // Testing i + 1 keeps an empty input and an odd last byte from being read past the end; such a
  // byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    // Low byte first. The casts to unsigned matter where char is signed: the byte F6 would become
    // a negative number and fill the upper half with ones. With them, F6 00 gives U+00F6.
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return Utf16ToUtf8(units);
}

// Whether the A function's bytes are our text in code page 1252. A character the page lacks
// takes one byte per UTF-16 unit, whatever stand-in the system's conversion picks for it ("?",
// or a look-alike such as a space for U+3000); those bytes are not compared.
bool IsCodePage1252Of(std::string_view ansi, std::string_view utf8) {
  // Position plus 0x80 is the byte, for the 32 bytes from 80 to 9F. The five the page leaves
  // undefined (81, 8D, 8F, 90, 9D) stand for the control character of the same number.
  static const std::u32string kHighHalf =
      U"\u20AC\u0081\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u008D\u017D\u008F"
      U"\u0090\u2018\u2019\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u009D\u017E\u0178";
  // Two positions run side by side, since one character takes one to four bytes in utf8 but one or
  // two in ansi.
  size_t at = 0;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The length comes from the lead byte alone, so utf8 has to be well formed; a stray
    // continuation byte would be taken for the start of a two-byte character.
    const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // The mask keeps the payload bits of the lead byte: 1F, 0F or 07 for two, three or four bytes.
    // For the euro sign, E2 82 AC, E2 gives 2, then 82 makes it 0x82 and AC makes it 0x20AC, which
    // is position 0 of the table and so byte 80.
    char32_t cp = len == 1 ? c : c & (0x7F >> len);
    for (size_t k = 1; k < len && i + k < utf8.size(); ++k) cp = (cp << 6) | (utf8[i + k] & 0x3F);
    i += len;
    const size_t high = kHighHalf.find(cp);
    int byte = -1;
    // U+0080 to U+009F are left out here, as the page uses most of those bytes for other
    // characters. U+0085, for one, is not in the table either and keeps -1, so its byte is counted
    // but not compared.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) byte = static_cast<int>(cp);
    if (high != std::u32string::npos) byte = 0x80 + static_cast<int>(high);
    const size_t width = byte >= 0 || cp < 0x10000 ? 1 : 2;
    // Has to come before the byte is read below, because ansi may be shorter than our text.
    if (at + width > ansi.size()) return false;
    if (byte >= 0 && static_cast<unsigned char>(ansi[at]) != byte) return false;
    at += width;
  }
  // Bytes left over mean that the service gave more text than we did.
  return at == ansi.size();
}

// Continuation bytes count nothing, and a lead byte from F0 up counts two for its surrogate pair:
// an ä followed by an emoji gives 1 + 2 = 3. The loop variable must be unsigned, or no byte would
// reach F0 where char is signed.
size_t Utf16Length(std::string_view utf8) {
  size_t n = 0;
  for (unsigned char c : utf8) {
    if ((c & 0xC0) != 0x80) n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

// Empty fields between tabs are kept, but std::getline yields nothing after a tab that ends the
// line. The field counts checked by the callers depend on this.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
  return fields;
}

// Wine maps drive Z: to the root of the Unix file system, so /tmp/a.ini becomes Z:\tmp\a.ini. The
// path must be absolute.
std::string WinePath(const fs::path& path) {
  std::string s = path.string();
  for (char& c : s) {
    if (c == '/') c = '\\';
  }
  return "Z:" + s;
}

// What the service answered, per case, one line per query.
struct ServiceAnswers {
  // Empty means that each query has its answer. The test checks this first, because byCase may be
  // empty or partly filled otherwise.
  std::string error;
  // Case name, then the position of the query in the case, then the fields of the answer line.
  std::map<std::string, std::vector<std::vector<std::string>>> byCase;
};

// Gives what the program wrote to its standard output. A failed start and a program that prints
// nothing both give an empty string, which AskService reports as no answer from the probe.
std::string RunWine(const std::vector<std::string>& args) {
  // The variables are set in the test process itself, where they stay, and the shell started by
  // popen inherits them.
  setenv("WINEPREFIX", QUENDAL_WINEPREFIX, 1);
  setenv("WINEDEBUG", "-all", 1);
  // With these two libraries turned off, creating the prefix does not stop to offer the
  // installation of Mono and Gecko.
  setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::string command = "'" QUENDAL_WINE_LOADER "'";
  // Single quotes keep the shell from touching the backslashes of a Wine path. An argument must
  // not contain a single quote itself, as that would end the quoting.
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}

// Writes the files and one list of queries, runs the probe once for the whole table, and hands its
// lines back out to the cases by position. Problems are returned as text in error instead of
// failing here.
ServiceAnswers AskService(const fs::path& folder) {
  ServiceAnswers answers;
  std::error_code ec;
  // The file system.reg exists once a prefix has been set up, so wineboot runs for a new prefix
  // and is skipped afterwards.
  if (!fs::exists(fs::path(QUENDAL_WINEPREFIX) / "system.reg", ec)) RunWine({"wineboot", "-i"});

  std::string queries = "C\n";
  const std::vector<DiffCase> cases = Cases();
  for (const DiffCase& c : cases) {
    const fs::path file = folder / (std::string(c.name) + ".ini");
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // the probe runs. The same holds for queries.txt below.
    if (c.file) std::ofstream(file, std::ios::binary) << *c.file;
    for (const Query& q : c.queries) {
      // One line per query with tabs between the fields. Texts go as hex because some hold a tab
      // or control characters themselves, such as the key "\tk\x1a", and would break the line
      // apart.
      queries += std::string(q.integer ? "I" : "S") + "\t" + ToHex(WinePath(file)) + "\t" + ToHex(q.section) +
                 "\t" + ToHex(q.key) + "\t" +
                 (q.integer ? std::to_string(q.intDefault) : ToHex(q.textDefault)) + "\n";
    }
  }
  std::ofstream(folder / "queries.txt", std::ios::binary) << queries;

  std::stringstream out(RunWine({QUENDAL_PROFILE_PROBE, WinePath(folder / "queries.txt")}));
  std::vector<std::vector<std::string>> lines;
  for (std::string line; std::getline(out, line);) {
    // The probe's lines may end in CR LF, and std::getline leaves the CR, which would stick to the
    // last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(SplitTabs(line));
  }
  // The number of fields is tested before the first is looked at, so an empty or garbled output
  // ends here with a message.
  if (lines.empty() || lines[0].size() != 2 || lines[0][0] != "C") {
    answers.error = "the probe gave no answer under Wine";
    return answers;
  }
  // The A function converts through this code page, and the texts recorded in the table are those
  // of 1252; with another one the cases would fail for a reason that has nothing to do with our
  // reader.
  if (lines[0][1] != "1252") {
    answers.error = "Wine runs with ANSI code page " + lines[0][1] + ", the table needs 1252";
    return answers;
  }
  // Starts after the code page line and goes through cases and queries in the same order in which
  // they were written.
  size_t next = 1;
  for (const DiffCase& c : cases) {
    for (size_t i = 0; i < c.queries.size(); ++i) {
      if (next >= lines.size()) {
        answers.error = "the probe answered fewer queries than asked";
        return answers;
      }
      // A case gets its entry with its first answer, so a case without queries would have none and
      // the lookup in the test would throw.
      answers.byCase[c.name].push_back(lines[next++]);
    }
  }
  return answers;
}

// The service is asked once for the whole suite and the tests share the answers, so Wine need not
// start for each case.
class ProfileDiffTest : public ::testing::TestWithParam<DiffCase> {
 public:
  static void SetUpTestSuite() {
    // The process number keeps test processes that run at the same time out of each other's files.
    folder_ = new fs::path(fs::temp_directory_path() / ("quendal-profile-diff-" + std::to_string(getpid())));
    fs::create_directories(*folder_);
    answers_ = new ServiceAnswers(AskService(*folder_));
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    // The overload with an error code does not throw, so a folder that cannot be removed leaves
    // the test results alone.
    fs::remove_all(*folder_, ec);
    delete folder_;
    delete answers_;
  }

 protected:
  // Static because GoogleTest makes a new fixture object for each test, while these two live from
  // the set-up of the suite to its tear-down.
  static fs::path* folder_;
  static ServiceAnswers* answers_;
};

fs::path* ProfileDiffTest::folder_ = nullptr;
ServiceAnswers* ProfileDiffTest::answers_ = nullptr;

std::string Shown(const Query& q) { return "[" + q.section + "] " + q.key; }

// A text has to pass three comparisons: its bytes in code page 1252, its length, and the wide
// text. The first leaves out characters the page lacks; the last compares those too.
TEST_P(ProfileDiffTest, ReadsAsTheService) {
  ASSERT_EQ(answers_->error, "");
  const DiffCase& c = GetParam();
  // Parses the same bytes AskService wrote to disk, but from memory, so our side reads no file
  // here.
  const Profile profile = ParseProfile(c.file.value_or(""));
  const std::vector<std::vector<std::string>>& answers = answers_->byCase.at(c.name);
  for (size_t i = 0; i < c.queries.size(); ++i) {
    const Query& q = c.queries[i];
    const std::vector<std::string>& a = answers[i];
    SCOPED_TRACE(Shown(q) + " (query " + std::to_string(i) + ")");
    if (q.integer) {
      // An integer answer has two fields, of which the second is the number in decimal.
      ASSERT_EQ(a.size(), 2u);
      EXPECT_EQ(ReadProfileInt(profile, q.section, q.key, q.intDefault), std::stoi(a[1]));
      continue;
    }
    // Of the six fields, 1 is the returned count, 2 the A function's raw bytes, 3 the same text in
    // UTF-8, and 5 the wide text; 2, 3 and 5 are in hex.
    ASSERT_EQ(a.size(), 6u);
    const std::string service = FromHex(a[3]);  // the A function's text, from code page 1252 to UTF-8
    const std::string ours = ReadProfileString(profile, q.section, q.key, q.textDefault);
    if (q.weGive) {
      // The service's side is checked as well, so a recorded difference that has gone away fails
      // the case instead of staying in the table unnoticed.
      EXPECT_EQ(service, *q.serviceGives) << "the service no longer does what this case records";
      EXPECT_EQ(ours, *q.weGive);
      continue;
    }
    // Uses the raw bytes of field 2, not the text of field 3, because a replaced character could
    // no longer be recognised there.
    EXPECT_TRUE(IsCodePage1252Of(FromHex(a[2]), ours))
        << "ours: " << ours << "\nthe A function's: " << service;
    // The count is in bytes of the code page, and that equals our UTF-16 length because a
    // character the page has takes one byte and one it lacks takes one per unit. A value cut at a
    // different place shows here too.
    EXPECT_EQ(Utf16Length(ours), std::stoul(a[1])) << "the count the A function returns";
    EXPECT_EQ(ours, Utf16LeToUtf8(FromHex(a[5]))) << "the W function's text";
  }
}

// Names each test after its case, so a single one can be picked with a filter such as
// Table/ProfileDiffTest.ReadsAsTheService/Quotes.
INSTANTIATE_TEST_SUITE_P(Table, ProfileDiffTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quendal
