/*
 * Builds the severity image list from the pages' resources and maps a precedent's membership to
 * one of its four images, which are in level order.
 */
#include "console/pages/severity_images.h"

#include <QIcon>

// Resources of a static library are registered explicitly.
static void initPagesResources() { Q_INIT_RESOURCE(pages_resources); }

namespace orvane {

ComPtr<ImageList> severityImageList() {
  // The resources must be registered before the icons below load from their paths.
  initPagesResources();
  auto images = makeCom<ImageList>(QSize(16, 16));
  for (const char* name : {"severity_critical.svg", "severity_high.svg", "severity_medium.svg", "severity_low.svg"})
    images->add(QIcon(QStringLiteral(":/orvane/images/") + QLatin1String(name)));
  return images;
}

// The cut points are fixed here, not taken from the thresholds. For example, 0.3 gives image 2.
int precedentSeverityImage(float membership) noexcept {
  if (membership < 0.01f) return 0;
  if (membership < 0.25f) return 1;
  if (membership < 0.5f) return 2;
  return 3;
}

}  // namespace orvane
