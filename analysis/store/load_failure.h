// The text a user is shown for a store file that could not be read: the reader's reason and,
// for a document that is not well formed, its line. Never the file's own bytes, which may be
// anything from binary garbage to a password. Stateless; thread-safe.
#pragma once

#include <exception>
#include <string>

namespace orvane {

// "<reason> (line <n>)" for an XML load failure, what() for any other failure.
std::wstring loadFailureText(const std::exception& failure);

}  // namespace orvane
