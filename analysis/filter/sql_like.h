// Makes the LIKE of SQL statements on our SQLite-backed databases (Jet files, text files) the
// same matcher that filters use in memory, so that a filter gives the same rows whether the
// database or the program evaluates it.
//
// Thread rules: call before opening connections; it is safe to call from several places and
// threads, the registration happens once. Connections opened before the first call keep
// SQLite's own LIKE.
#pragma once

namespace orvane {

void useFilterLikeInSql();

}  // namespace orvane
