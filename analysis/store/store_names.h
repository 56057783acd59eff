// Names that become file or folder names in the models folder: model families, reports,
// clusters and model types. A name typed by the user is checked here before any path is built
// from it, so no name can leave its folder or collide with the files the store names itself.
//
// Stateless; thread-safe.
#pragma once

#include <string>

namespace orvane {

// The longest file name every file system takes, in bytes (of UTF-8, as names are written).
constexpr std::size_t kLongestFileNameBytes = 255;
// The longest name a user may give a model or a report, in bytes of UTF-8. The longest file
// name made from a model's name is the owner lock of the temporary of an intent record's save,
// "..<model>.<GUID>.intent.XXXXXX.owner" (store_intent.h, platform/win32/atomic_save.h and
// live_work_lock.h), made where the file system makes no nameless files: the limit leaves it
// room on every file system. A report's names are all shorter.
constexpr std::size_t kMaxNewStoreNameBytes = kLongestFileNameBytes - (2 + 1 + 36 + 7 + 7 + 6);

// Returns name when it can be a file name of the store. Otherwise throws std::runtime_error
// "Invalid <what> name '<name>': <reason>", the reasons being: empty, longer than a file name
// can be (kLongestFileNameBytes of UTF-8), holding '/' or '\\', holding "..", being ".",
// holding a control character, or starting or ending with a blank. what is "model", "report",
// "cluster" or "model type". A name found on disk is taken when it passes.
const std::wstring& checkStoreName(const std::wstring& name, const char* what);

// The same test as a predicate.
bool isValidStoreName(const std::wstring& name) noexcept;

// The sentence checkStoreName would throw, or "" when name is valid.
std::wstring storeNameRefusal(const std::wstring& name, const char* what);

// checkStoreName for a name a user gives a new model or report, or one renamed: it also takes
// no more than kMaxNewStoreNameBytes of UTF-8, on every file system alike; the refusal says the
// limit.
const std::wstring& checkNewStoreName(const std::wstring& name, const char* what);
// The sentence checkNewStoreName would throw, or "" when name is accepted.
std::wstring newStoreNameRefusal(const std::wstring& name, const char* what);

}  // namespace orvane
