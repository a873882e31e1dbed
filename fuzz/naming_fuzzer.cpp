// Placeholder expansion over an in-memory document whose property names, values, counts and
// failures, and how its sets take a name as an index, all come from the fuzz input. Checks the
// result against a plain walk over the same document, and that values never bring path
// characters into the text.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/dispatch.h"
#include "host/host_link.h"
#include "messages/messages.h"
#include "naming/property_placeholders.h"
#include "naming/text.h"
#include "support/fuzz_check.h"
#include "support/test_platform.h"

namespace quendal {
namespace {

using testing::Check;

using host::HostRef;
using host::HResult;
using host::Value;

struct FakeProperty {
  std::string name;
  std::optional<std::string> value;  // none: a value that cannot be turned into text
  bool nameFails = false;
  bool itemFails = false;
};

struct FakeSet {
  std::vector<FakeProperty> properties;
  std::optional<std::int32_t> count;  // reported instead of the list length
  bool countFails = false;
  bool itemFails = false;
};

// How a set's Item takes a text: the host compares names exactly, without regard to letter case,
// or takes only numbers.
enum class ItemNames { kExact, kAnyCase, kNumbersOnly };

struct FakeDocument {
  std::vector<FakeSet> sets;
  std::optional<std::int32_t> count;
  bool countFails = false;
  ItemNames itemNames = ItemNames::kExact;
};

bool SameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// One node of the document: the property sets, a set, or a property. Query hands back the
// node itself, as the host does for the interfaces asked for here. A fake rather than the
// stand-in's model (tests/support/in_process_host.h): the input places a failure on any single
// set or property, which the model's faults (by member, document or call number) cannot, and an
// iteration builds no scenario.
class FakeObject : public host::HostObject, public std::enable_shared_from_this<FakeObject> {
 public:
  FakeObject(const FakeDocument& document, int set, int property)
      : document_(document), set_(set), property_(property) {}

  host::HostError Invoke(host::DispId member, host::InvokeFlags flags, std::span<const Value> args, Value& result) override {
    if (flags != host::kReadOrCall || property_ >= 0) return host::kException;
    if (member == 1 && args.empty()) {
      if (set_ < 0) {
        if (document_.countFails) return host::kException;
        result = Value::I4(document_.count.value_or(static_cast<std::int32_t>(document_.sets.size())));
      } else {
        const FakeSet& set = document_.sets[set_];
        if (set.countFails) return host::kException;
        result = Value::I4(set.count.value_or(static_cast<std::int32_t>(set.properties.size())));
      }
      return host::kOk;
    }
    if (member == 0 && args.size() == 1 && args[0].type == host::ValueType::kI2) {
      const int index = args[0].i2;
      if (set_ < 0) {
        if (index < 1 || index > static_cast<int>(document_.sets.size())) return host::kBadIndex;
        if (document_.sets[index - 1].itemFails) return host::kException;
        result = Value::Object(std::make_shared<FakeObject>(document_, index - 1, -1));
      } else {
        const FakeSet& set = document_.sets[set_];
        if (index < 1 || index > static_cast<int>(set.properties.size())) return host::kBadIndex;
        if (set.properties[index - 1].itemFails) return host::kException;
        result = Value::Object(std::make_shared<FakeObject>(document_, set_, index - 1));
      }
      return host::kOk;
    }
    if (member == 0 && args.size() == 1 && args[0].type == host::ValueType::kBstr && set_ >= 0) {
      if (document_.itemNames == ItemNames::kNumbersOnly) return host::kTypeMismatch;
      const FakeSet& set = document_.sets[set_];
      // The first of the items the set counts whose name matches.
      const std::size_t counted = static_cast<std::size_t>(std::clamp<std::int32_t>(
          set.count.value_or(0), 0, static_cast<std::int32_t>(set.properties.size())));
      for (std::size_t i = 0; i < counted; ++i) {
        const FakeProperty& p = set.properties[i];
        const bool match = document_.itemNames == ItemNames::kAnyCase ? SameIgnoringCase(p.name, args[0].text)
                                                                      : p.name == args[0].text;
        if (!match) continue;
        if (p.itemFails) return host::kException;
        result = Value::Object(std::make_shared<FakeObject>(document_, set_, static_cast<int>(i)));
        return host::kOk;
      }
      return host::kBadIndex;
    }
    return host::kMemberNotFound;
  }

  HResult GetAsText(host::DispId member, std::string& text) override {
    if (property_ < 0) return host::kException;
    const FakeProperty& p = document_.sets[set_].properties[property_];
    if (member == 1) {
      if (p.nameFails) return host::kException;
      text = p.name;
      return host::kOk;
    }
    if (member == 2) {
      if (!p.value) return host::kTypeMismatch;
      text = *p.value;
      return host::kOk;
    }
    return host::kException;
  }

  HResult GetIdOfName(const std::string&, host::DispId&) override { return host::kUnknownName; }

  HResult Query(const std::string&, HostRef& out) override {
    out = shared_from_this();
    return host::kOk;
  }

 private:
  const FakeDocument& document_;
  int set_;
  int property_;
};

std::int32_t Count(FuzzedDataProvider& in, std::size_t actual) {
  switch (in.ConsumeIntegralInRange<int>(0, 7)) {
    case 0:
      return in.ConsumeIntegral<std::int32_t>();
    case 1:
      return in.ConsumeIntegralInRange<std::int32_t>(-3, 40000);
    default:
      return static_cast<std::int32_t>(actual);
  }
}

FakeDocument MakeDocument(FuzzedDataProvider& in) {
  FakeDocument d;
  const int sets = in.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < sets; ++i) {
    FakeSet s;
    const int properties = in.ConsumeIntegralInRange<int>(0, 8);
    for (int j = 0; j < properties; ++j) {
      FakeProperty p;
      p.name = in.ConsumeRandomLengthString(24);
      const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
      if ((flags & 0x07) != 0x07) p.value = in.ConsumeRandomLengthString(64);
      p.nameFails = (flags & 0x38) == 0x38;
      p.itemFails = (flags & 0xC0) == 0xC0;
      s.properties.push_back(std::move(p));
    }
    const std::uint8_t flags = in.ConsumeIntegral<std::uint8_t>();
    s.countFails = (flags & 0x0F) == 0x0F;
    s.itemFails = (flags & 0xF0) == 0xF0;
    s.count = Count(in, s.properties.size());
    d.sets.push_back(std::move(s));
  }
  d.countFails = in.ConsumeIntegral<std::uint8_t>() == 0xFF;
  d.count = Count(in, d.sets.size());
  d.itemNames = static_cast<ItemNames>(in.ConsumeIntegralInRange<int>(0, 2));
  return d;
}

bool Fits16(std::int32_t n) { return n >= -32768 && n <= 32767; }

// The expansion written as plainly as possible: every readable property, in order, replaces its
// placeholder by its path-safe value.
std::string Reference(const FakeDocument& d, std::string text) {
  if (d.countFails || !Fits16(*d.count)) return text;
  for (int i = 1; i <= *d.count && i <= static_cast<int>(d.sets.size()); ++i) {
    const FakeSet& s = d.sets[i - 1];
    if (s.itemFails || s.countFails || !Fits16(*s.count)) continue;
    for (int j = 1; j <= *s.count && j <= static_cast<int>(s.properties.size()); ++j) {
      const FakeProperty& p = s.properties[j - 1];
      if (p.itemFails || p.nameFails || !p.value) continue;
      ReplaceAll(text, "%{" + p.name + "}", PathSafeValue(*p.value));
    }
  }
  return text;
}

std::string MissingName(const std::string& text) {
  const std::size_t open = text.find("%{");
  const std::size_t start = open + 2;
  std::size_t end = std::min(text.find('}', start), text.find("%{", start));
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool ValidUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = s[i];
    std::size_t len = c < 0x80                 ? 1
                      : c >= 0xC2 && c <= 0xDF ? 2
                      : c >= 0xE0 && c <= 0xEF ? 3
                      : c >= 0xF0 && c <= 0xF4 ? 4
                                               : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    }
    const unsigned char d = len > 1 ? s[i + 1] : 0;
    if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d > 0x9F) || (c == 0xF0 && d < 0x90) ||
        (c == 0xF4 && d > 0x8F))
      return false;
    i += len;
  }
  return true;
}

std::size_t CountPathCharacters(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F ||
        std::string_view("\\/:*?\"<>|").find(static_cast<char>(c)) != std::string_view::npos)
      ++n;
  }
  return n;
}

}  // namespace
}  // namespace quendal

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quendal;
  static testing::TestPlatform* platform = new testing::TestPlatform();
  platform->messages.clear();

  FuzzedDataProvider in(data, size);
  const FakeDocument document = MakeDocument(in);
  const std::string original = in.ConsumeRemainingBytesAsString();
  const std::string expected = Reference(document, original);

  std::string text = original;
  bool ended = false;
  {
    bool byName = true;
    PropertyWalk walk(std::make_shared<FakeObject>(document, -1, -1), byName);
    const Status filled = ExpandPropertyPlaceholders(text, walk);
    if (!filled) {
      ended = true;
      Check(filled.failure().EndsRun(), "a missing property ends the run");
      filled.failure().Show(*platform);
    }
  }

  if (ended) {
    Check(expected.find("%{") != std::string::npos, "an end of run only for a placeholder left");
    Check(platform->messages.size() == 1, "exactly one message");
    const testing::ShownMessage& m = platform->messages[0];
    Check(m.text == "Eigenschaft\r\n\r\n" + MissingName(expected) + "\r\n\r\nNICHT in Datei vorhanden!",
          "the message names the first missing placeholder");
    Check(m.icon == Icon::kExclamation && m.caption == "FEHLER in Quendal", "icon and caption");
  } else {
    Check(platform->messages.empty(), "no message when the text is filled");
    Check(text.find("%{") == std::string::npos, "no placeholder left");
    Check(text == expected, "same result as the plain walk");
    // Values are cleaned, so every path or control character of the result was in the template.
    Check(CountPathCharacters(text) <= CountPathCharacters(original), "no path character from a value");
    Check(!ValidUtf8(original) || ValidUtf8(text), "values bring no invalid UTF-8");
  }
  return 0;
}
