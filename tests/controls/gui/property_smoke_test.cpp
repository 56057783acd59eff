/*
 * Builds a bare grid and checks that it starts with no rows.
 */
#include <gtest/gtest.h>
#include "controls/gui/property_list.h"
TEST(PropertySmoke, Builds) { orvane::PropertyList list; EXPECT_EQ(list.rowCount(), 0); }
