/*
 * Builds 16-pixel image lists from the pages' SVG resources and maps a membership to a severity
 * image index.
 */
#include "console/pages/common/severity_images.h"

#include <QIcon>
#include <initializer_list>

#include "analysis/runs/cluster_results_object.h"

// Resources of a static library are registered explicitly.
static void initPagesResources() { Q_INIT_RESOURCE(pages_resources); }

namespace orvane {

namespace {

ComPtr<ImageList> imageListOf(std::initializer_list<const char*> names) {
  // Registers the static library's resources before any QIcon loads them.
  initPagesResources();
  auto images = makeCom<ImageList>(QSize(16, 16));
  // Images get indices in the order named, and the severity and sort indices rely on that order.
  for (const char* name : names) images->add(QIcon(QStringLiteral(":/orvane/images/") + QLatin1String(name)));
  return images;
}

}  // namespace

ComPtr<ImageList> severityImageList() {
  return imageListOf({"severity_critical.svg", "severity_high.svg", "severity_medium.svg", "severity_low.svg"});
}

ComPtr<ImageList> sortImageList() { return imageListOf({"sort_ascending.svg", "sort_descending.svg"}); }

int precedentSeverityImage(float membership) noexcept { return severityLevel(membership, {0.01f, 0.25f, 0.5f}); }

}  // namespace orvane
