// Clock and locale from the environment (LC_ALL, LC_TIME, LC_NUMERIC, LANG), as a user's session
// sets them; an unknown locale falls back to the C locale.
#include <langinfo.h>
#include <locale.h>

#include <ctime>
#include <string>

#include "platform/real_platform.h"

namespace quendal {
namespace {

class EnvironmentLocale {
 public:
  // The empty name makes newlocale read the environment, for the categories in mask only. The zero
  // base asks for a new object, so the process-wide locale stays untouched.
  explicit EnvironmentLocale(int mask) : locale_(newlocale(mask, "", static_cast<locale_t>(0))) {
    if (locale_ == static_cast<locale_t>(0)) locale_ = newlocale(mask, "C", static_cast<locale_t>(0));
  }
  ~EnvironmentLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  // A copy would hold the same locale_t, and the second destructor would free it again.
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

std::string Format(const LocalTime& t, const char* format) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0, so March 2024 goes in as 124 and 2.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  EnvironmentLocale locale(LC_TIME_MASK);
  char buffer[128];
  // When the text does not fit, strftime_l returns 0 and leaves the buffer unspecified. The length
  // therefore comes from n, and that case gives an empty string.
  const std::size_t n = strftime_l(buffer, sizeof buffer, format, &tm, locale.get());
  return std::string(buffer, n);
}

}  // namespace

LocalTime RealPlatformServices::Now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string RealPlatformServices::ShortDate(const LocalTime& t) { return Format(t, "%x"); }

std::string RealPlatformServices::TimeText(const LocalTime& t) { return Format(t, "%X"); }

std::string RealPlatformServices::DecimalSeparator() {
  EnvironmentLocale locale(LC_NUMERIC_MASK);
  const char* radix = nl_langinfo_l(RADIXCHAR, locale.get());
  // The text belongs to the locale object, so it is copied into the result before locale is
  // destroyed.
  return radix != nullptr && *radix != '\0' ? radix : ".";
}

}  // namespace quendal
