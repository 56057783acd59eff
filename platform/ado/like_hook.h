// The registration point of the LIKE matcher that SQL statements use.
//
// The filter language matches LIKE patterns in memory; registering the same matcher here
// makes SQLite's LIKE (in the Jet and text back ends) agree with it. Until a matcher is
// registered, SQLite's own LIKE applies ('%' and '_', ASCII letters without case).
//
// Thread rules: register once at start-up, before connections open; a connection takes the
// matcher registered when it opens.
#pragma once

#include <functional>
#include <string_view>

namespace orvane::ado {

// Returns true when text matches pattern. Must not throw.
using LikeMatcher = std::function<bool(std::wstring_view text, std::wstring_view pattern)>;

// Replaces the registered matcher; an empty function restores SQLite's own LIKE.
void registerLikeMatcher(LikeMatcher matcher);
const LikeMatcher& registeredLikeMatcher();

}  // namespace orvane::ado
