// Clock and the user's locale (Control Panel, Region): short date, time and decimal separator.
#include <windows.h>

#include "platform/real_platform.h"
#include "platform/wide_text_win.h"

namespace quendal {
namespace {

// The weekday stays 0, because GetDateFormatEx works it out from the date itself.
SYSTEMTIME ToSystemTime(const LocalTime& t) {
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(t.year);
  st.wMonth = static_cast<WORD>(t.month);
  st.wDay = static_cast<WORD>(t.day);
  st.wHour = static_cast<WORD>(t.hour);
  st.wMinute = static_cast<WORD>(t.minute);
  st.wSecond = static_cast<WORD>(t.second);
  return st;
}

// n counts the terminating zero; 0 means the call failed.
std::string FromBuffer(const wchar_t* buffer, int n) {
  // For "14.03.2024" the call reports 11, and the view takes 10 characters.
  return n > 0 ? Narrow(std::wstring_view(buffer, static_cast<size_t>(n - 1))) : std::string();
}

}  // namespace

LocalTime RealPlatformServices::Now() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  // SYSTEMTIME already holds the full year and months from 1, so the fields need no shifting.
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

std::string RealPlatformServices::ShortDate(const LocalTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buffer[128];
  // A date that does not exist, such as the all-zero default LocalTime, makes the call return 0,
  // and the result is an empty string.
  return FromBuffer(
      buffer, GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buffer, 128, nullptr));
}

std::string RealPlatformServices::TimeText(const LocalTime& t) {
  const SYSTEMTIME st = ToSystemTime(t);
  wchar_t buffer[128];
  // Flags of 0 and no format string select the user's own time format.
  return FromBuffer(buffer, GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &st, nullptr, buffer, 128));
}

std::string RealPlatformServices::DecimalSeparator() {
  wchar_t buffer[16];
  const std::string separator =
      FromBuffer(buffer, GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 16));
  // A failed query also arrives here as an empty string, so callers get a separator either way.
  return separator.empty() ? "." : separator;
}

}  // namespace quendal
