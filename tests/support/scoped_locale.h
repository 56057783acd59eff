// The C locale and the time zone of the test process for one scope, restored after it: a test
// that shows a fault of a German, Turkish or daylight-saving user sets what it needs itself, so
// it shows the fault in every run, not only in scripts/test's runs under those environments.
#pragma once

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane::testing {

class ScopedLocale {
 public:
  // name such as "de_DE.UTF-8"; available() says whether the machine has it (scripts/install-deps
  // makes the test locales).
  explicit ScopedLocale(const char* name) : previous_(std::setlocale(LC_ALL, nullptr)) {
    available_ = std::setlocale(LC_ALL, name) != nullptr;
  }
  ~ScopedLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool available() const { return available_; }

 private:
  std::string previous_;
  bool available_ = false;
};

// Runs check under the C locale and under each locale scripts/test runs the tests under (a
// comma-decimal and a Turkish one), set in turn; returns those the machine lacks, left out.
inline std::vector<std::string> underEachTestLocale(const std::function<void(const char* locale)>& check) {
  std::vector<std::string> missing;
  for (const char* locale : {"C", "de_DE.UTF-8", "tr_TR.UTF-8"}) {
    ScopedLocale scoped(locale);
    if (scoped.available()) check(locale);
    else missing.push_back(locale);
  }
  return missing;
}

class ScopedTimeZone {
 public:
  // name such as "America/New_York"; available() says whether tzdata has it.
  explicit ScopedTimeZone(const std::string& name) {
    if (const char* tz = std::getenv("TZ")) previous_ = tz;
    available_ = exists("/usr/share/zoneinfo/" + name);
    ::setenv("TZ", name.c_str(), 1);
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (previous_) ::setenv("TZ", previous_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  bool available() const { return available_; }

 private:
  static bool exists(const std::string& path) {
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fclose(f);
      return true;
    }
    return false;
  }

  std::optional<std::string> previous_;
  bool available_ = false;
};

}  // namespace orvane::testing
