// A reader of profile (INI) files that follows the rules of the Windows profile service
// (GetPrivateProfileStringA, GetPrivateProfileIntA), so that one reader serves both platforms and
// reads Torvane.ini as Windows always did; it also reads a file saved as UTF-8.
//
// The rules, as the service applies them:
// - Lines end at CR or LF. Blanks are space, tab, VT, FF and Ctrl-Z; a line blank after trimming
//   is skipped.
// - "[name]" opens a section: the name runs to the last "]" of the line and is trimmed; text after
//   that "]" is ignored, a line "[" without "]" is ignored whole. Lines before the first section
//   belong to a section that only the empty section name finds; a section named "" is never found.
// - Any other line is a key: the text before the first "=" is the key, the rest the value, both
//   trimmed. A line without "=" is a key without value, which reads as missing. ";" starts no
//   comment of its own: such a line is a key beginning with ";", which no real key matches.
// - Names and values end at a NUL character.
// - Section and key names match without regard to case (ASCII and Latin-1 letters) after trimming
//   the names asked for. The first matching section is the only one searched; its first matching
//   key wins.
// - The value, or the default (with trailing spaces dropped), is copied into a buffer of 255
//   characters: one pair of matching quotes (' or ") around it is removed, and it is cut to 254.
//
// The file's encoding: UTF-8 with a BOM, or without one when the whole file is valid UTF-8;
// UTF-16 with a BOM; any other file is Windows-1252. All text given and returned is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quendal {

struct ProfileEntry {
  std::u16string key;
  std::optional<std::u16string> value;  // none: a line without "="
};

struct ProfileSection {
  std::optional<std::u16string> name;  // none: the lines before the first section
  std::vector<ProfileEntry> entries;
};

// A profile file, decoded and split into its sections.
struct Profile {
  std::vector<ProfileSection> sections;
};

// The buffer the program hands to the service for a text value.
inline constexpr int kProfileTextBuffer = 255;

// Never fails: any bytes give some profile, at worst an empty one.
Profile ParseProfile(std::string_view bytes);

// As GetPrivateProfileStringA with a buffer of bufferSize characters.
std::string ReadProfileString(const Profile& profile, std::string_view section, std::string_view key,
                              std::string_view defaultValue, int bufferSize = kProfileTextBuffer);

// The same text when the key is there (with or without a value), nothing when it is missing or
// has no "=": for a caller whose default is no text of the file.
std::optional<std::string> ReadProfileStringIfPresent(const Profile& profile, std::string_view section,
                                                      std::string_view key,
                                                      int bufferSize = kProfileTextBuffer);

// Whether the file has a section of that name (matched as the keys' sections are), even an
// empty one.
bool ProfileHasSection(const Profile& profile, std::string_view section);

// As GetPrivateProfileIntA: the default only when the value is missing or empty; otherwise the
// first 29 characters are read as a number: leading control characters and blanks skipped, one
// sign, "0x", "0o" or "0b" for base 16, 8 or 2, then digits up to the first character that is
// none; an empty number is 0, and the value wraps around modulo 2^32.
std::int32_t ReadProfileInt(const Profile& profile, std::string_view section, std::string_view key,
                            std::int32_t defaultValue);

// The same number before the service's wrap to 32 bits (held at plus or minus 2^62),
// for a caller that must tell a large value from a small one.
std::int64_t ReadProfileIntUnwrapped(const Profile& profile, std::string_view section, std::string_view key,
                                     std::int64_t defaultValue);

// The sections and keys a reader of the profile looks at.
struct ReadSection {
  std::string_view name;
  std::vector<std::string_view> keys;
};

// What the profile holds that a reader of read never sees, in the file's order, named as the file
// writes it: a section none of read finds (an unknown or misspelt name, or a second section of a
// name, which is never searched) as "[name]"; in a section that is read, a key none of its keys
// finds (unknown, misspelt, a second one of a name, a line without "=") as "[section] key"; a key
// before the first section as "key". Comment lines (";") are none of them.
std::vector<std::string> UnreadProfileEntries(const Profile& profile, const std::vector<ReadSection>& read);

// The text of a file as the reader decodes it (see above), in UTF-16.
std::u16string DecodeProfileText(std::string_view bytes);

}  // namespace quendal
