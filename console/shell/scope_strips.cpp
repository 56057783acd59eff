/*
 * Builds the shared scope image strips once, on first request, by painting each module SVG icon
 * side by side on the mask colour, and keeps them until released; a load counter records each
 * build.
 */
#include "console/shell/scope_strips.h"

#include <QPainter>
#include <memory>

// Resources of a static library are registered explicitly.
static void initShellResources() { Q_INIT_RESOURCE(shell_resources); }

namespace orvane {
namespace {

std::unique_ptr<ScopeStrips>& held() {
  static std::unique_ptr<ScopeStrips> strips;
  return strips;
}

int& loads() {
  static int count = 0;
  return count;
}

QPixmap drawStrip(int size) {
  static const char* const kImages[kScopeStripImages] = {
      "folder.svg", "family.svg", "report.svg", "cluster.svg", "folder.svg", "folder_open.svg", "cross.svg"};
  // One strip is size × 7 pixels wide, so 16 gives 112 × 16 and each image i sits at x = i × size.
  QPixmap strip(size * kScopeStripImages, size);
  strip.fill(kScopeStripMask);
  QPainter painter(&strip);
  for (int i = 0; i < kScopeStripImages; ++i)
    moduleIcon(kImages[i]).paint(&painter, QRect(i * size, 0, size, size));
  return strip;
}

}  // namespace

QIcon moduleIcon(const char* name) {
  initShellResources();
  return QIcon(QStringLiteral(":/orvane/images/") + QLatin1String(name));
}

const ScopeStrips& scopeStrips() {
  if (!held()) {
    auto strips = std::make_unique<ScopeStrips>();
    strips->small = drawStrip(16);
    strips->large = drawStrip(32);
    held() = std::move(strips);
    ++loads();
  }
  return *held();
}

// Only drops the strips; the next scopeStrips call draws them again and raises the load count.
void releaseScopeStrips() noexcept { held().reset(); }

int scopeStripLoads() noexcept { return loads(); }

}  // namespace orvane
