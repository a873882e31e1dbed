#include "host/value_text.h"

#include <cstdio>
#include <string>


namespace quendal::host {

HResult ValueToText(const Value& value, const std::string& decimalSeparator, std::string& text) {
  switch (value.type) {
    case ValueType::kBstr:
      text = value.text;
      return kOk;
    case ValueType::kEmpty:
      text.clear();
      return kOk;
    case ValueType::kI2:
      text = std::to_string(value.i2);
      return kOk;
    case ValueType::kI4:
      text = std::to_string(value.i4);
      return kOk;
    case ValueType::kBool:
      // Without VARIANT_ALPHABOOL the conversion writes a VARIANT_BOOL as the number it is.
      text = value.boolean ? "-1" : "0";
      return kOk;
    case ValueType::kR8: {
      // 15 significant digits in the %G manner, then the locale's decimal separator.
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%.15G", value.r8);
      std::string out;
      for (const char* p = buffer; *p != '\0'; ++p) {
        if (*p == '.') {
          out += decimalSeparator;
        } else {
          out += *p;
        }
      }
      text = std::move(out);
      return kOk;
    }
    case ValueType::kNull:
    case ValueType::kMissing:
    case ValueType::kObject:
      return kTypeMismatch;
  }
  return kTypeMismatch;
}

}  // namespace quendal::host
