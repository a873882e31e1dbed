// The POSIX clock and locale body: the user's date and time forms from the environment, and the
// local clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <tuple>

#include "platform/real_platform.h"

namespace quendal {
namespace {

// LC_ALL for the length of a test; what was there before comes back.
class ScopedLcAll {
 public:
  explicit ScopedLcAll(const char* locale) {
    if (const char* old = std::getenv("LC_ALL")) old_ = old;
    setenv("LC_ALL", locale, 1);
  }
  ~ScopedLcAll() {
    if (old_) {
      setenv("LC_ALL", old_->c_str(), 1);
    } else {
      unsetenv("LC_ALL");
    }
  }
  ScopedLcAll(const ScopedLcAll&) = delete;
  ScopedLcAll& operator=(const ScopedLcAll&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(ClockLocalePosixTest, GermanShortDateAndTime) {
  ScopedLcAll locale("de_DE.UTF-8");
  RealPlatformServices real;
  const LocalTime t{2026, 12, 22, 9, 5, 7};
  EXPECT_EQ(real.ShortDate(t), "22.12.2026");
  EXPECT_EQ(real.TimeText(t), "09:05:07");
}

TEST(ClockLocalePosixTest, ClockReadsTheLocalDateAndTime) {
  auto local = [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return std::make_tuple(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  };
  RealPlatformServices real;
  const auto before = local();
  const LocalTime t = real.Now();
  const auto after = local();
  const auto read = std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second);
  EXPECT_LE(before, read);
  EXPECT_LE(read, after);
}

}  // namespace
}  // namespace quendal
