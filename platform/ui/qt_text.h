// Text at the widget edge: the library keeps std::wstring (UTF-32 here), widgets take QString.
// Both conversions are lossless for every code point; nothing passes through a code page.
#pragma once

#include <QString>
#include <string>

namespace orvane {

inline QString toQString(const std::wstring& text) { return QString::fromStdWString(text); }
inline std::wstring fromQString(const QString& text) { return text.toStdWString(); }

}  // namespace orvane
