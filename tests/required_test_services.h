// Whether the servers of scripts/test-services (the MariaDB server, the SMTP sink) belong to
// this run. In CI (CI=true) and under scripts/test (ORVANE_REQUIRE_TEST_SERVICES=1) they do, and
// a test that finds its server missing fails; elsewhere such a test is skipped, so that a
// developer runs the others without starting servers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace orvane::test_services {

inline bool servicesRequired() {
  const char* ci = std::getenv("CI");
  const char* marker = std::getenv("ORVANE_REQUIRE_TEST_SERVICES");
  return (ci && std::string(ci) == "true") || (marker && std::string(marker) == "1");
}

}  // namespace orvane::test_services

// Ends the test when `running` is false: a failure where the services are required, else a
// skip; `what` names the missing server and how to start it.
#define ORVANE_NEED_TEST_SERVICE(running, what)                                        \
  do {                                                                                 \
    if (!(running)) {                                                                  \
      if (::orvane::test_services::servicesRequired())                                 \
        GTEST_FAIL() << (what) << " (required here: CI or scripts/test)";              \
      GTEST_SKIP() << (what);                                                          \
    }                                                                                  \
  } while (false)
