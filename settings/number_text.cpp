/*
 * Checks the grammar by hand while copying the number into a plain string with "." as separator,
 * then has from_chars convert that copy. The view shrinks as parts are consumed, so leftover text
 * means refusal.
 */
#include "settings/number_text.h"

#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

namespace quendal {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Moves the digits at the front of s to out; how many there were.
size_t TakeDigits(std::string_view& s, std::string& out) {
  size_t n = 0;
  while (n < s.size() && IsDigit(s[n])) ++n;
  // Copied before the prefix goes, since n counts from the old front.
  out.append(s.substr(0, n));
  s.remove_prefix(n);
  return n;
}

}  // namespace

std::optional<double> ParseNumberText(std::string_view text, std::string_view decimalSeparator) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);

  // Rewritten in the form from_chars reads, which knows no locale.
  std::string plain;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    // from_chars takes a leading minus but no plus, so a plus is dropped.
    if (text.front() == '-') plain.push_back('-');
    text.remove_prefix(1);
  }
  size_t digits = TakeDigits(text, plain);
  if (!decimalSeparator.empty() && text.starts_with(decimalSeparator)) {
    text.remove_prefix(decimalSeparator.size());
    plain.push_back('.');
    digits += TakeDigits(text, plain);
  }
  // Counted over both sides of the separator: with ",", both "5," and ",5" pass, a lone "," does
  // not.
  if (digits == 0) return std::nullopt;
  if (!text.empty() && (text.front() == 'e' || text.front() == 'E')) {
    text.remove_prefix(1);
    plain.push_back('e');
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
      // In the exponent from_chars accepts either sign.
      plain.push_back(text.front());
      text.remove_prefix(1);
    }
    if (TakeDigits(text, plain) == 0) return std::nullopt;
  }
  // With "," as separator, "1.234,5" stops at the "." and is refused here.
  if (!text.empty()) return std::nullopt;

  double value = 0;
  const char* end = plain.data() + plain.size();
  const auto [ptr, ec] = std::from_chars(plain.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace quendal
