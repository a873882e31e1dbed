// Small text rules of the settings' values: ASCII letter case and lists of words.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quendal {

// Equal but for the letter case of A to Z.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// text with A to Z made a to z.
std::string LowerCase(std::string_view text);

// The words of a list separated by "," or ";", each with the blanks around it (space, tab)
// dropped; empty words are left out.
std::vector<std::string_view> SplitList(std::string_view text);

}  // namespace quendal
