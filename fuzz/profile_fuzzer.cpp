// Any bytes as Torvane.ini: parsed, looked up as the settings do and by every name the file
// itself holds, and every value read as an integer and as a number of either locale.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/utf8.h"
#include "settings/number_text.h"
#include "settings/output_settings.h"
#include "settings/profile_reader.h"
#include "support/fuzz_check.h"

namespace quendal {
namespace {

using testing::Check;

// The length in UTF-16 units of well-formed UTF-8, or nothing when it is not well-formed.
std::optional<std::size_t> Utf16Length(std::string_view s) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    // Zero marks a byte that cannot start a sequence: a continuation byte, C0 and C1, which could
    // only start overlong forms, and F5 upward, beyond U+10FFFF.
    const std::size_t len = c < 0x80                 ? 1
                            : c >= 0xC2 && c <= 0xDF ? 2
                            : c >= 0xE0 && c <= 0xEF ? 3
                            : c >= 0xF0 && c <= 0xF4 ? 4
                                                     : 0;
    if (len == 0 || i + len > s.size()) return std::nullopt;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return std::nullopt;
    }
    // Four lead bytes narrow their second byte: a lower one after E0 or F0 is overlong, a higher
    // one after ED is a surrogate, and after F4 lies beyond U+10FFFF. ED A0 80, which would be
    // U+D800, is refused here.
    const unsigned char d = len > 1 ? s[i + 1] : 0;
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d > 0x8F))
      return std::nullopt;
    // Four bytes hold a code point above U+FFFF, a surrogate pair in UTF-16; shorter sequences are
    // one unit, so "Höhe" is five bytes but four units.
    units += len == 4 ? 2 : 1;
    i += len;
  }
  return units;
}

// Bytes from 0x80 up stay as they are, so UTF-8 remains well-formed: "Höhe" in upper case becomes
// "HöHE".
std::string AsciiCase(std::string s, bool upper) {
  for (char& c : s) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// Both separators change in one pass, so "1.234,5" becomes "1,234.5" and a second swap restores
// it.
std::string SwapSeparators(std::string s) {
  for (char& c : s) c = c == ',' ? '.' : c == '.' ? ',' : c;
  return s;
}

void CheckNumber(const std::string& text) {
  const std::optional<double> comma = ParseNumberText(text, ",");
  const std::optional<double> point = ParseNumberText(SwapSeparators(text), ".");
  // Equal has_value() is tested first, so point can be read wherever comma holds a number.
  Check(comma.has_value() == point.has_value() && (!comma || *comma == *point),
        "comma and point locales read the same number");
  if (!point) return;
  Check(std::isfinite(*point), "numbers are finite");
  // What the strict reading takes, the C library reads the same.
  const std::string swapped = SwapSeparators(text);
  char* end = nullptr;
  // The swapped text is used because strtod expects a point in the default C locale.
  const double c = std::strtod(swapped.c_str(), &end);
  while (*end == ' ' || *end == '\t') ++end;
  Check(*end == '\0' && c == *point, "the same value as strtod");
}

void Look(const Profile& profile, const std::string& section, const std::string& key) {
  // Sizes include the terminator: 2 leaves room for one unit, too little for a surrogate pair, and
  // 1 for the empty text alone. The default is longer than either allows, so a missing key tests
  // the cut as well.
  for (const int buffer : {kProfileTextBuffer, 30, 2, 1}) {
    const std::string value = ReadProfileString(profile, section, key, "\x01 default ", buffer);
    const std::optional<std::size_t> units = Utf16Length(value);
    Check(units.has_value(), "values come out as well-formed UTF-8");
    Check(*units < static_cast<std::size_t>(buffer), "values fit the buffer with its terminator");
  }
  // With an empty default, a missing key and an empty value look the same, which the integer check
  // below relies on.
  const std::string value = ReadProfileString(profile, section, key, "");
  // Names match without regard to ASCII case and surrounding blanks.
  Check(ReadProfileString(profile, AsciiCase(section, true), AsciiCase(key, false), "") == value,
        "names match without regard to case");
  Check(ReadProfileString(profile, " " + section + "\t", "\t" + key + " ", "") == value,
        "names asked for are trimmed");

  const std::int32_t number = ReadProfileInt(profile, section, key, 12345);
  if (value.empty()) {
    Check(number == 12345 && ReadProfileInt(profile, section, key, -7) == -7,
          "a missing or empty value gives the default");
  } else if (value.size() <= 18 && value.find_first_not_of("0123456789") == std::string::npos) {
    // Eighteen digits at most keep stoull within 64 bits. 4294967297 wraps to 1, and 3000000000
    // reads as -1294967296.
    Check(number == static_cast<std::int32_t>(static_cast<std::uint32_t>(std::stoull(value))),
          "a plain decimal value reads as itself, wrapped to 32 bits");
  }
  CheckNumber(value);
}

// The keys that choose the files and a folder's documents: a value is either refused or gives
// settings the export can use as they are.
void CheckOutputSettings(const Profile& profile) {
  Settings settings;
  Status read = ReadOutputSettings(profile, settings);
  if (!read) {
    Check(read.failure().kind() == Failure::Kind::kInvalidValue, "a refused value is an invalid value");
    return;
  }
  Check(!settings.general.files.empty(), "some kind is asked for");
  Check(settings.pdf.has_value() == settings.general.files.Has(OutputKind::kPdf),
        "the PDF settings stand for the PDF asked for");
  Check(!settings.general.documentExtensions.empty(), "some document type is taken");
  for (const std::string& extension : settings.general.documentExtensions) {
    // The size test refuses a lone point, and comparing with the lowered copy refuses any ASCII
    // capital.
    Check(extension.size() > 1 && extension.front() == '.' && extension == AsciiCase(extension, false) &&
              extension.find_first_of("\\/:*?\"<>|") == std::string::npos,
          "document types are lower-case extensions");
  }
  Check(!settings.step.extension.empty() && settings.step.extension.front() == '.', "a 3D copy's extension");
  // Lowered before comparing, so the setting may keep its own letter case, unlike the document
  // types above.
  Check(AsciiCase(settings.dxf.extension, false) == ".dxf", "the flat pattern's extension");
}

}  // namespace
}  // namespace quendal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendal;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const Profile profile = ParseProfile(bytes);

  static const char* const kKeys[][2] = {
      {"Allgemein", "Ausgabe"}, {"Allgemein", "Auto"}, {"JPG", "Name"}, {"JPG", "Endung"},
      {"JPG", "Breite"},        {"JPG", "Höhe"},       {"JPG", "DPI"},  {"", ""},
  };
  for (const auto& k : kKeys) Look(profile, k[0], k[1]);
  // Runs before the loop below, which leaves the whole function once its limit is reached.
  CheckOutputSettings(profile);

  // Every name the file holds, within bounds.
  int looked = 0;
  for (const ProfileSection& section : profile.sections) {
    for (const ProfileEntry& entry : section.entries) {
      // Counts entries across all sections, so a file with very many names still finishes quickly.
      if (++looked > 64) return 0;
      // An unnamed section is asked for by the empty name. Look compares lookups only with each
      // other, not with this entry's value, so repeated names need no special case.
      Look(profile, section.name ? Utf16ToUtf8(*section.name) : std::string(), Utf16ToUtf8(entry.key));
    }
  }
  return 0;
}
