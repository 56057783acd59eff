// Case folding and case-insensitive comparison live in platform/oleaut/text_case.h, the one
// rule for automation text and names alike; this header only forwards to it.
#pragma once

#include "platform/oleaut/text_case.h"
