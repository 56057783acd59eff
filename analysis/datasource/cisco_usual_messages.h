// The Built and Teardown connection messages in the form firewalls write them, read from a
// line's bytes in one forward pass: every separator a single space, numbers of one to nine
// digits, endpoints as cisco_endpoint.h splits them. A message of that form reads here exactly as
// the format scanner's rules read it (CCiscoPIXLogReaderBase); for any other message these
// functions answer false without a result, and the general reading decides, so neither the
// rows nor what counts as a malformed line can differ.
//
// Stateless; safe on any thread.
#pragma once

#include <cstdint>
#include <string_view>

namespace orvane {

// "Built outbound|inbound TCP|UDP connection <id> for <if:address/port> (<address/port>)
// [identity groups] to <if:address/port>..." (302013, 302015): true with the connection number
// and whether the direction word is "outbound". Both endpoints are checked as the general
// reading checks them.
bool readUsualBuilt(std::string_view body, bool udp, std::uint32_t& id, bool& outbound) noexcept;

// One side of a Teardown message: "interface:address/port".
struct UsualEndpoint {
  std::string_view interfaceName;
  std::string_view address;
  std::int32_t port = 0;
};

// "Teardown TCP|UDP connection <id> for <endpoint> to <endpoint> duration h:m:s bytes <n>..."
// (302014, 302016), each endpoint "if:address/port" with its identity groups: true with the
// number, the two endpoints split as the general reading splits them, the duration in seconds
// and the byte count.
struct UsualTeardown {
  std::uint32_t id = 0;
  UsualEndpoint from;  // the "for" side
  UsualEndpoint to;
  std::int64_t duration = 0;
  std::uint64_t bytes = 0;
};
bool readUsualTeardown(std::string_view body, bool udp, UsualTeardown& out) noexcept;

}  // namespace orvane
