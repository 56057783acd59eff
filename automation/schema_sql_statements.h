// The SQL statements a classification schema keeps as <resource> elements of its script
// component file, run on the database of a classified-events store.
//
// The file is read first (a missing or malformed file fails before anything else). Resources
// are taken in file order; with a non-empty prefix only those whose id begins with it (letters
// A-Z compared without case). Each text goes through preprocessor.preprocessSql(text) right
// before it runs, so a schema may rewrite it knowing the statements before it have run; an
// empty result skips the resource.
//
// All statements of one call run in one transaction on the store's connection (rows the store
// wrote before are committed first): when a statement, or preprocessSql, fails, every
// statement of the call is undone and the call throws ComError with the failure's HRESULT and
// a description naming the resource id. After success the changes are committed, so other
// connections see them.
//
// Errors: the file reader's ComError E_FAIL; a null preprocessor is ComError E_INVALIDARG, one
// without preprocessSql DISP_E_UNKNOWNNAME; the failures above. Thread rule: the store's.
#pragma once

#include <functional>
#include <string>

#include "platform/com/dispatch.h"

namespace orvane {

struct ClassifiedEventsInJetDB;

// store gives the store once the file has been read (setting it up may fail: then nothing runs).
void runSchemaSqlStatements(const std::wstring& wscPath, const std::wstring& idPrefix,
                            const ComPtr<Dispatch>& preprocessor,
                            const std::function<ClassifiedEventsInJetDB&()>& store);

// True when id begins with prefix, letters A-Z compared without case (an empty prefix selects all).
bool resourceIdSelected(const std::wstring& id, const std::wstring& prefix) noexcept;

}  // namespace orvane
