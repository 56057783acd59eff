// Names that become file or folder names in the models folder: model families, reports,
// clusters and model types. A name typed by the user is checked here before any path is built
// from it, so no name can leave its folder or collide with the files the store names itself.
//
// Stateless; thread-safe.
#pragma once

#include <string>

namespace orvane {

// Longest name accepted, in characters (a family name also ends up inside longer file names).
constexpr std::size_t kMaxStoreNameLength = 120;

// Returns name when it can be a file name of the store. Otherwise throws std::runtime_error
// "Invalid <what> name '<name>': <reason>", the reasons being: empty, longer than
// kMaxStoreNameLength characters, holding '/' or '\\', holding "..", being ".", holding a
// control character, or starting or ending with a blank. what is "model", "report", "cluster"
// or "model type".
const std::wstring& checkStoreName(const std::wstring& name, const char* what);

// The same test as a predicate.
bool isValidStoreName(const std::wstring& name) noexcept;

// The sentence checkStoreName would throw, or "" when name is valid.
std::wstring storeNameRefusal(const std::wstring& name, const char* what);

}  // namespace orvane
