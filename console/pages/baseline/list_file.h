// The small value lists of the analysis configuration (ports, addresses, service names), each
// kept in a text file of the models folder: a header line, written back unchanged, then one
// value a line. A value in double quotes is read without the outer pair; nothing inside a value
// is escaped. Texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

enum class ListKind { Ports = 1, Addresses = 2, Services = 3 };

struct ListFile {
  std::wstring header;
  std::vector<std::wstring> values;
};

// The file's header and values; nothing when the file cannot be read. Lines are split by the one
// rule of the text files data names (platform/win32/text_lines.h); empty lines are skipped. The
// path may come from data: only a regular file is read (a named pipe or a device is refused
// without waiting on it), and a line longer than kLongestTextLine or a file larger than
// FileSystemSimpleModelTree::kLargestListFileBytes refuses the file, found out as it is read; so
// does UTF-16 text (a byte-order mark, or zero bytes at every other position of its first line),
// which read as UTF-8 would give values of stray bytes. why, when given, receives the reason a
// file that is there could not be read ("" when it is missing). A stop of the thread's work
// (platform/win32/interruption.h) throws ComError E_ABORT.
std::optional<ListFile> readListFile(const std::wstring& path, std::wstring* why = nullptr);

// Why the list file at path may not be written ("it lies outside the models folder", "it is a
// symbolic link", "it is not a regular file", "it belongs to another user"); "" when it may.
// The path comes from the family's file, which someone else may have written: a list is written
// only as the user's own regular file inside the models folder (isInModelsFolder: the folders an
// administrator linked into the tree are its own, a path with ".." never is), never as a link
// itself or over a file the path names elsewhere.
std::wstring whyListFileIsReadOnly(const std::wstring& path);

// Replaces the file atomically: the header, then "\r\n" and each value as quoteListValue gives
// it, without a line end after the last. A file whyListFileIsReadOnly refuses is not written.
// Throws std::runtime_error naming the file on failure or refusal; the old file is then left
// as it was.
void writeListFile(const std::wstring& path, const ListFile& list, ListKind kind);

// The value without surrounding blanks and, when it has more than two characters and starts and
// ends with a double quote, without those.
std::wstring unquoteListValue(const std::wstring& text);
// In double quotes for services and for texts holding '.', ',' or '"'; otherwise as it is.
std::wstring quoteListValue(const std::wstring& text, ListKind kind);

// A port number 0-65535 written in decimal digits only; nothing otherwise.
std::optional<std::uint16_t> parsePort(const std::wstring& text);
// An IPv4 address "a.b.c.d" of four decimal octets 0-255 (first octet in the most significant
// byte); nothing otherwise.
std::optional<std::uint32_t> parseDottedQuad(const std::wstring& text);
std::wstring formatDottedQuad(std::uint32_t address);

// Why a list of the kind may not hold the value, in a few words that read after "<value> is"
// ("not a whole number", "below 1", "above 65535", "not four numbers from 0 to 255 joined by
// dots", "empty"); "" when it may. A list holds what its value dialog takes: a port from 1 to
// 65535 (the readers of the lists know ports only, no protocol), an address
// (parseDottedQuad), a service that is not empty.
std::wstring whyNotListValue(const std::wstring& value, ListKind kind);
bool isListValue(const std::wstring& value, ListKind kind);

// The value as the list's readers tell values apart: a port or an address by its number ("0443"
// is 443), a service by its text. Only for values isListValue takes.
std::wstring listValueKey(const std::wstring& value, ListKind kind);
// True when both lists hold the same entries, in any order.
bool sameListEntries(const std::vector<std::wstring>& a, const std::vector<std::wstring>& b, ListKind kind);

}  // namespace orvane
