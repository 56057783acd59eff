// The two image strips every scope node shares: seven images each, 16 and 32 pixels square,
// drawn from the module's SVG icons on the mask colour. By index: 0 closed folder, 1 model
// family, 2 report, 3 cluster, 4 closed folder, 5 open folder, 6 red cross; scope nodes show 4,
// and 5 when open.
//
// The strips are made by the first node and released by the root node (releaseScopeStrips);
// a node made after that makes them again. GUI thread only (needs a QGuiApplication).
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace orvane {

inline const QColor kScopeStripMask(0, 128, 128);
inline constexpr int kScopeStripImages = 7;

struct ScopeStrips {
  QPixmap small;
  QPixmap large;
};

const ScopeStrips& scopeStrips();
void releaseScopeStrips() noexcept;
// How many times the strips were made (tests: a second node does not make them again).
int scopeStripLoads() noexcept;

// An icon of the module's set by file name ("folder.svg").
QIcon moduleIcon(const char* name);

}  // namespace orvane
