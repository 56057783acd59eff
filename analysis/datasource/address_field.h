// What the address field of a firewall log may hold: an IPv4 address ("203.0.113.21"), an
// IPv6 address ("2001:db8::1", "::ffff:192.0.2.1") or a host name, which firewalls write where
// they know one: ASCII letters and digits, '-', '_', '.' and any
// character beyond ASCII (a name in its Unicode form), not starting with '-', '_' or '.'.
// Anything else (markup, quotes, blanks, control characters, other ASCII punctuation) is no
// address: the readers count the line or row that holds it as damaged, like
// any other damaged line, rather than hand the text on as an address.
//
// Stateless; safe on any thread.
#pragma once

#include <string_view>

namespace orvane {

// True when text is an address or a host name as above; the empty text is none. The UTF-8
// bytes of a text give the answer its decoded text gives (a byte beyond ASCII, of a character
// or not, is a character beyond ASCII).
bool isAddressField(std::string_view text) noexcept;
bool isAddressField(std::wstring_view text) noexcept;

}  // namespace orvane
