// Strict reading of a decimal number written with the user's decimal separator.
#pragma once

#include <optional>
#include <string_view>

namespace quendal {

// Blanks around it allowed; an optional sign, digits with at most one decimalSeparator, an
// optional exponent ("e" or "E", optional sign, digits). Nothing else: no grouping, no other
// separator, no "inf" or "nan"; a value too large for a double is no number either.
std::optional<double> ParseNumberText(std::string_view text, std::string_view decimalSeparator);

}  // namespace quendal
