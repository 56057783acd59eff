#include "analysis/filter/sql_like.h"

#include <mutex>
#include <string>

#include "analysis/filter/like_pattern.h"
#include "platform/ado/like_hook.h"

namespace orvane {

void useFilterLikeInSql() {
  static std::once_flag once;
  std::call_once(once, [] {
    ado::registerLikeMatcher([](std::wstring_view text, std::wstring_view pattern) {
      // A statement matches one pattern against every row: compile it once per thread and
      // statement rather than once per row.
      thread_local std::wstring lastPattern;
      thread_local LikePattern compiled;
      thread_local bool hasPattern = false;
      if (!hasPattern || pattern != lastPattern) {
        lastPattern.assign(pattern);
        compiled.compile(lastPattern);
        hasPattern = true;
      }
      return compiled.matches(text);
    });
  });
}

}  // namespace orvane
