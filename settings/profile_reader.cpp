#include "settings/profile_reader.h"

#include <algorithm>

#include "platform/utf8.h"

namespace quendal {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F; the five unassigned positions stay C1 controls, as the
// system's own conversion has them.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendCodePoint(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// A bad sequence becomes one U+FFFD. Overlong forms, surrogates and values above U+10FFFF are
// recognised after the second byte, and those two bytes then count as one bad sequence: this is
// how the system's conversion splits them, so the replacement characters come out the same.
std::u16string Utf8ToUtf16(std::string_view bytes, bool& hadError) {
  std::u16string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      cp = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      cp = lead & 0x07;
    }
    size_t next = i + 1;
    bool good = length != 0;
    for (int k = 1; good && k < length; ++k) {
      if (next >= n || (static_cast<unsigned char>(bytes[next]) & 0xC0) != 0x80) {
        good = false;
        break;
      }
      cp = (cp << 6) | (static_cast<unsigned char>(bytes[next]) & 0x3F);
      ++next;
      if (k == 1 && length == 3 && (cp < 0x20 || (cp >= 0x360 && cp <= 0x37F))) good = false;
      if (k == 1 && length == 4 && (cp < 0x10 || cp > 0x10F)) good = false;
    }
    if (good) {
      AppendCodePoint(out, cp);
    } else {
      out.push_back(kReplacement);
      hadError = true;
    }
    i = next;
  }
  return out;
}

std::u16string DecodeCp1252(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const unsigned char b = static_cast<unsigned char>(c);
    out.push_back(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : b);
  }
  return out;
}

// A trailing odd byte is no character and is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool big_endian) {
  std::u16string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned char first = static_cast<unsigned char>(bytes[i]);
    const unsigned char second = static_cast<unsigned char>(bytes[i + 1]);
    out.push_back(static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first));
  }
  return out;
}

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

std::u16string FromUtf8(std::string_view text) {
  bool hadError = false;
  return Utf8ToUtf16(text, hadError);
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1A; }

std::u16string_view Trim(std::u16string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The service hands names and values on as C strings.
std::u16string_view CutAtNul(std::u16string_view s) { return s.substr(0, s.find(u'\0')); }

char16_t UpperCase(char16_t c) {
  if (c >= u'a' && c <= u'z') return c - 0x20;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
  switch (c) {
    case 0xFF:
      return 0x178;  // ÿ Ÿ
    case 0x153:
      return 0x152;  // œ Œ
    case 0x161:
      return 0x160;  // š Š
    case 0x17E:
      return 0x17D;  // ž Ž
    default:
      return c;
  }
}

bool SameName(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return UpperCase(x) == UpperCase(y);
         });
}

void AddLine(Profile& profile, std::u16string_view line) {
  line = Trim(line);
  if (line.empty()) return;
  if (line.front() == u'[') {
    const size_t close = line.rfind(u']');
    if (close == std::u16string_view::npos) return;
    profile.sections.push_back({std::u16string(CutAtNul(Trim(line.substr(1, close - 1)))), {}});
    return;
  }
  ProfileEntry entry;
  const size_t equals = line.find(u'=');
  if (equals == std::u16string_view::npos) {
    entry.key = CutAtNul(line);
  } else {
    entry.key = CutAtNul(Trim(line.substr(0, equals)));
    entry.value = std::u16string(CutAtNul(Trim(line.substr(equals + 1))));
  }
  profile.sections.back().entries.push_back(std::move(entry));
}

// The value of the key, or nothing when the key is missing or has no "=".
const std::u16string* FindValue(const Profile& profile, std::string_view section, std::string_view key) {
  const std::u16string sectionName = FromUtf8(section);
  const std::u16string keyName = FromUtf8(key);
  const std::u16string_view wantedSection = Trim(CutAtNul(sectionName));
  const std::u16string_view wantedKey = Trim(CutAtNul(keyName));
  for (const ProfileSection& s : profile.sections) {
    const bool match =
        s.name ? !s.name->empty() && SameName(*s.name, wantedSection) : wantedSection.empty();
    if (!match) continue;
    for (const ProfileEntry& e : s.entries) {
      if (SameName(e.key, wantedKey)) return e.value ? &*e.value : nullptr;
    }
    return nullptr;
  }
  return nullptr;
}

// Copies text into a buffer of bufferSize characters as the service does: one pair of matching
// quotes around it removed, the rest cut to fit before the terminating NUL. When the closing quote
// itself would not fit, the service still drops the last character it copied, so such a value
// comes out one character shorter than an unquoted one; we do the same.
std::u16string CopyToBuffer(std::u16string_view text, int bufferSize) {
  if (bufferSize <= 0) return {};
  char16_t quote = 0;
  if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front()) {
    quote = text.front();
    text.remove_prefix(1);
  }
  const size_t room = static_cast<size_t>(bufferSize) - 1;
  std::u16string out(text.substr(0, room));
  if (quote && static_cast<size_t>(bufferSize) >= text.size() && !out.empty()) out.pop_back();
  // Never leave half a surrogate pair at the cut.
  if (out.size() < text.size() && !out.empty() && IsHighSurrogate(out.back()) &&
      IsLowSurrogate(text[out.size()])) {
    out.pop_back();
  }
  return out;
}

std::u16string ReadText(const Profile& profile, std::string_view section, std::string_view key,
                        std::string_view defaultValue, int bufferSize) {
  if (const std::u16string* value = FindValue(profile, section, key))
    return CopyToBuffer(*value, bufferSize);
  const std::u16string def16 = FromUtf8(defaultValue);
  std::u16string_view def = CutAtNul(def16);
  // The service drops the default's trailing spaces, down to its first character.
  while (def.size() > 1 && def.back() == u' ') def.remove_suffix(1);
  return CopyToBuffer(def, bufferSize);
}

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  return 99;
}

struct IntReading {
  std::uint32_t wrapped = 0;  // as the service returns it
  std::int64_t exact = 0;
};

// Nothing when the value is missing or empty: the caller's default then.
std::optional<IntReading> ReadInt(const Profile& profile, std::string_view section, std::string_view key) {
  // The service reads the value into a buffer of 30 characters first.
  const std::u16string text = ReadText(profile, section, key, {}, 30);
  if (text.empty()) return std::nullopt;
  std::u16string_view s = text;
  while (!s.empty() && s.front() <= u' ') s.remove_prefix(1);
  bool negative = false;
  if (!s.empty() && (s.front() == u'+' || s.front() == u'-')) {
    negative = s.front() == u'-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == u'0') {
    if (s[1] == u'b') base = 2;
    if (s[1] == u'o') base = 8;
    if (s[1] == u'x') base = 16;
    if (base != 10) s.remove_prefix(2);
  }
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;  // far beyond any 32-bit value
  std::uint32_t wrapped = 0;
  std::uint64_t magnitude = 0;
  for (char16_t c : s) {
    const int digit = DigitValue(c);
    if (digit >= base) break;
    wrapped = wrapped * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
    magnitude = magnitude >= kLimit / 16
                    ? kLimit
                    : magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
  }
  IntReading reading;
  reading.wrapped = negative ? 0u - wrapped : wrapped;
  reading.exact = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return reading;
}

}  // namespace

std::u16string DecodeProfileText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return FromUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  bool hadError = false;
  std::u16string text = Utf8ToUtf16(bytes, hadError);
  return hadError ? DecodeCp1252(bytes) : text;
}

Profile ParseProfile(std::string_view bytes) {
  const std::u16string text = DecodeProfileText(bytes);
  Profile profile;
  profile.sections.push_back({std::nullopt, {}});
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    AddLine(profile, std::u16string_view(text).substr(start, end - start));
    start = end + 1;
  }
  return profile;
}

std::string ReadProfileString(const Profile& profile, std::string_view section, std::string_view key,
                              std::string_view defaultValue, int bufferSize) {
  return Utf16ToUtf8(ReadText(profile, section, key, defaultValue, bufferSize));
}

std::optional<std::string> ReadProfileStringIfPresent(const Profile& profile, std::string_view section,
                                                      std::string_view key, int bufferSize) {
  const std::u16string* value = FindValue(profile, section, key);
  if (value == nullptr) return std::nullopt;
  return Utf16ToUtf8(CopyToBuffer(*value, bufferSize));
}

bool ProfileHasSection(const Profile& profile, std::string_view section) {
  const std::u16string sectionName = FromUtf8(section);
  const std::u16string_view wanted = Trim(CutAtNul(sectionName));
  for (const ProfileSection& s : profile.sections) {
    if (s.name && !s.name->empty() && SameName(*s.name, wanted)) return true;
  }
  return false;
}

// "[name]", appended piece by piece: GCC 12 takes "literal" + string for an overlapping copy.
std::string Bracketed(const std::u16string& name) {
  std::string text = "[";
  text += Utf16ToUtf8(name);
  text += ']';
  return text;
}

std::vector<std::string> UnreadProfileEntries(const Profile& profile, const std::vector<ReadSection>& read) {
  std::vector<std::string> unread;
  std::vector<const ReadSection*> found;  // each read section is searched in its first match only
  for (const ProfileSection& s : profile.sections) {
    const ReadSection* known = nullptr;
    if (s.name && !s.name->empty()) {
      for (const ReadSection& r : read) {
        if (SameName(*s.name, FromUtf8(r.name))) known = &r;
      }
      if (known == nullptr || std::find(found.begin(), found.end(), known) != found.end()) {
        unread.push_back(Bracketed(*s.name));
        continue;
      }
      found.push_back(known);
    } else if (s.name) {
      unread.push_back("[]");
      continue;
    }
    const std::string prefix = s.name ? Bracketed(*s.name) + ' ' : std::string();
    std::vector<std::u16string> seen;
    for (const ProfileEntry& e : s.entries) {
      if (e.key.starts_with(u';')) continue;
      bool wanted = false;
      if (known != nullptr && e.value) {
        for (std::string_view key : known->keys) wanted = wanted || SameName(e.key, FromUtf8(key));
      }
      const bool first = std::none_of(seen.begin(), seen.end(), [&](const std::u16string& k) { return SameName(k, e.key); });
      seen.push_back(e.key);
      if (!wanted || !first) unread.push_back(prefix + Utf16ToUtf8(e.key));
    }
  }
  return unread;
}

std::int32_t ReadProfileInt(const Profile& profile, std::string_view section, std::string_view key,
                            std::int32_t defaultValue) {
  const std::optional<IntReading> reading = ReadInt(profile, section, key);
  return reading ? static_cast<std::int32_t>(reading->wrapped) : defaultValue;
}

std::int64_t ReadProfileIntUnwrapped(const Profile& profile, std::string_view section, std::string_view key,
                                     std::int64_t defaultValue) {
  const std::optional<IntReading> reading = ReadInt(profile, section, key);
  return reading ? reading->exact : defaultValue;
}

}  // namespace quendal
