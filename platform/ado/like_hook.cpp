/*
 * Keeps one process-wide LIKE matcher in a function-local static, which registration replaces and
 * readers reference.
 */
#include "platform/ado/like_hook.h"

namespace orvane::ado {
namespace {
LikeMatcher& slot() {
  static LikeMatcher matcher;
  return matcher;
}
}  // namespace

void registerLikeMatcher(LikeMatcher matcher) { slot() = std::move(matcher); }
const LikeMatcher& registeredLikeMatcher() { return slot(); }

}  // namespace orvane::ado
