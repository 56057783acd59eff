// Texts of failed system calls: our stand-in for the message table behind GetLastError.
//
// The code is an errno value read right after the failing call. Functions here never change
// errno themselves.
#pragma once

#include <string>
#include <system_error>

namespace orvane {

// The system's text for an error code, on one line:
// - a known code: strerror's text ("No such file or directory");
// - an unknown code: "Unknown Error (<code>) occured. No additional error info is available.";
// - code 0: "A Win32 API call returned bad result, but no additional error info was available."
std::string systemErrorText(int code);

// Throws std::system_error (a std::runtime_error) "<what>: <systemErrorText(code)>", or the
// bare system text when what is empty; code() is the errno value.
[[noreturn]] void throwSystemError(int code, const std::string& what = {});

// True for a failure to write where this process has no right to: a read-only file system, or
// a file or folder it may only read (EROFS, EACCES, EPERM).
bool isRefusedWrite(const std::system_error& failure) noexcept;

}  // namespace orvane
