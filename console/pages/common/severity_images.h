// The severity images of result and priors lists, by severity level: 0 critical (a red
// octagon), 1 high (an orange triangle), 2 medium (a yellow diamond), 3 low (a green circle with
// a tick); shape as well as colour tells them apart. GUI thread only.
#pragma once

#include "platform/ui/image_list.h"

namespace orvane {

// A new 16-pixel image list of the four images, for a list control's imageList.
ComPtr<ImageList> severityImageList();

// A new 16-pixel image list for a result list's headers: image 0 marks a column sorted
// ascending, image 1 one sorted descending.
ComPtr<ImageList> sortImageList();

// The image of a reclassified event's membership: 0 below 0.01 (a Bad mark's 0.01 included),
// 1 below 0.25, 2 below 0.5, else 3.
int precedentSeverityImage(float membership) noexcept;

}  // namespace orvane
