// The default conversion of a dispatch value to text.
#pragma once

#include <string>

#include "host/dispatch.h"

namespace quendal::host {

// The default conversion of a value to text, as VariantChangeType(VT_BSTR) does it with the
// user's locale: integers in decimal, doubles with the locale's decimal separator and up to 15
// significant digits, booleans as COM writes them, text unchanged, empty as ""; null, missing
// and objects fail with kTypeMismatch.
HResult ValueToText(const Value& value, const std::string& decimalSeparator, std::string& text);

}  // namespace quendal::host
