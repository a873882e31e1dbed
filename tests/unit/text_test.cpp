/*
 * Checks the text helpers behind file names: plain replacement, making a property value fit for
 * one path component, finding the first unfilled placeholder, and turning host values into text.
 * The tests are tables of input and expected output and share no state, so a new rule is covered
 * by adding a row.
 */
#include "naming/text.h"

#include <gtest/gtest.h>

#include "host/value_text.h"
#include "naming/property_placeholders.h"

namespace quendal {
namespace {

// The search goes on behind the inserted text: "aaa" with "aa" replaced by "a" gives "aa", where a
// rescan would shrink it to "a". An empty search text changes nothing.
TEST(ReplaceAllTest, ReplacesLeftToRightWithoutRescanning) {
  const struct {
    const char *text, *find, *by, *expected;
  } cases[] = {
      {"Halter.par", ".par", "_par", "Halter_par"},
      {"Dreh.part.par", ".par", "_par", "Dreh_part_par"},
      {"HALTER.PAR", ".par", "_par", "HALTER.PAR"},
      {"aaa", "aa", "a", "aa"},
      {"%{x}%{x}", "%{x}", "%{x}%{x}", "%{x}%{x}%{x}%{x}"},
      {"abc", "", "z", "abc"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    ReplaceAll(text, c.find, c.by);
    EXPECT_EQ(text, c.expected) << c.text;
  }
}

TEST(PathSafeValueTest, ValuesCannotShapeThePath) {
  // Each offending character gives one underscore, whatever its length: U+0085 has two bytes and
  // becomes one. Bytes that are not valid UTF-8 are replaced singly, so the encoded surrogate
  // becomes three. Dots and blanks are replaced only when the value has nothing else.
  const std::pair<std::string, std::string> cases[] = {
      {"P-17", "P-17"},
      {"Halter 10/20", "Halter 10_20"},
      {"a\\b/c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
      {".", "_"},
      {"..", "__"},
      {"...", "___"},
      {". .", "___"},
      {"  ", "__"},
      {"a.", "a."},
      {"../../etc", ".._.._etc"},
      {std::string("a\0b\x01\x1F\x7F", 6), "a_b___"},
      {"Prüfstand Ø 20 – Ω", "Prüfstand Ø 20 – Ω"},
      {"\xC2\x85", "_"},             // a C1 control character
      {"ok\xFFok\xC3", "ok_ok_"},    // bytes that are not UTF-8
      {"\xED\xA0\x80", "___"},       // an encoded surrogate
      {"%{Projekt}", "%{Projekt}"},  // placeholders in values stay fillable
      // Text that reorders or breaks what Explorer shows: "Halter<RLO>gpj.exe" would show as
      // "Halterexe.jpg".
      {"Halter\u202Egpj.exe", "Halter_gpj.exe"},
      {"\u202A\u202B\u202C\u202D\u202E", "_____"},
      {"\u2066\u2067\u2068\u2069", "____"},
      {"a\u2028b\u2029c", "a_b_c"},
      {"\u2029x\u2065\u206A\u2027\u202F", "_x\u2065\u206A\u2027\u202F"},  // their neighbours stay
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(PathSafeValue(value), expected) << value;
}

TEST(PathSafeValueTest, DeviceNamesGetAnUnderscore) {
  // The part before the first dot counts, in any case and without its trailing blanks. The
  // underscore goes directly behind the name, so con.txt becomes con_.txt; behind the extension it
  // would leave the device name intact. Superscript one to three count as digits, and a leading
  // blank means no device.
  const std::pair<std::string, std::string> cases[] = {
      {"NUL", "NUL_"},
      {"nul", "nul_"},
      {"Con", "Con_"},
      {"PRN", "PRN_"},
      {"aux", "aux_"},
      {"COM1", "COM1_"},
      {"com9", "com9_"},
      {"LPT1", "LPT1_"},
      {"Lpt9", "Lpt9_"},
      {"con.txt", "con_.txt"},
      {"AUX.tar.gz", "AUX_.tar.gz"},
      {"NUL...", "NUL_..."},
      {"PRN  ", "PRN_  "},
      {"NUL .jpg", "NUL_ .jpg"},
      {"CON:", "CON_"},  // the colon is replaced first: no device is left
      {"COM0", "COM0_"},
      {"lpt0.txt", "lpt0_.txt"},
      {"COM\u00B9", "COM\u00B9_"},
      {"com\u00B2.jpg", "com\u00B2_.jpg"},
      {"COM\u00B3", "COM\u00B3_"},
      {"LPT\u00B9", "LPT\u00B9_"},
      {"Lpt\u00B2 ", "Lpt\u00B2_ "},
      {"LPT\u00B3...", "LPT\u00B3_..."},
      {"CONIN$", "CONIN$_"},
      {"conout$.log", "conout$_.log"},
      {"COM\u2074", "COM\u2074"},  // superscript four is no device
      {"COM\u00B9\u00B9", "COM\u00B9\u00B9"},
      {"CONIN", "CONIN"},
      {"CONOUT$x", "CONOUT$x"},
      {"COM10", "COM10"},
      {"LPT", "LPT"},
      {"NULL", "NULL"},
      {"CONSOLE", "CONSOLE"},
      {"xNUL", "xNUL"},
      {" NUL", " NUL"},
      {"NUL x", "NUL x"},
      {"Nul-Serie", "Nul-Serie"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(PathSafeValue(value), expected) << value;
}

TEST(MissingPlaceholderTest, NamesTheFirstFromTheLeft) {
  // A name ends at the closing brace, at the next opening or at the end of the text, so "A%{x%{y}"
  // gives x. An empty name still counts as found, hence the separate return value.
  const std::pair<const char*, const char*> cases[] = {
      {"A%{x%{y}", "x"}, {"%{a}%{b}", "a"}, {"abc%{", ""}, {"%{%{", ""}, {"%{}", ""}, {"x%{name", "name"},
  };
  for (const auto& [text, name] : cases) {
    std::string found;
    EXPECT_TRUE(FindMissingPlaceholder(text, found)) << text;
    EXPECT_EQ(found, name) << text;
  }
  std::string found;
  EXPECT_FALSE(FindMissingPlaceholder("a}b{c%", found));
}

TEST(ValueToTextTest, ConvertsAsTheDefaultConversion) {
  using host::Value;
  // Fifteen significant digits hide the rounding error of 0.1 + 0.2, which shows as 0,3. True is
  // -1, and only doubles use the separator.
  const struct {
    Value value;
    const char* separator;
    const char* text;
  } cases[] = {
      {Value::Text("P-17"), ",", "P-17"}, {Value::I4(-5), ",", "-5"},     {Value::I2(7), ",", "7"},
      {Value::R8(1.25), ",", "1,25"},     {Value::R8(1.25), ".", "1.25"}, {Value::R8(0.1 + 0.2), ",", "0,3"},
      {Value::R8(1e20), ",", "1E+20"},    {Value::R8(100), ",", "100"},   {Value::Bool(true), ",", "-1"},
      {Value::Bool(false), ",", "0"},     {Value::Empty(), ",", ""},
      {Value::R8(1234567.25), ",", "1234567,25"},  // fifteen significant digits, not six
  };
  for (const auto& c : cases) {
    // The question mark proves that an empty value really sets the text to empty.
    std::string text = "?";
    EXPECT_EQ(host::ValueToText(c.value, c.separator, text), host::kOk);
    EXPECT_EQ(text, c.text);
  }
  std::string text;
  // Null and Missing have no text form and are reported as a mismatch, unlike Empty.
  EXPECT_EQ(host::ValueToText(Value::Null(), ",", text), host::kTypeMismatch);
  EXPECT_EQ(host::ValueToText(Value::Missing(), ",", text), host::kTypeMismatch);
}

}  // namespace
}  // namespace quendal
