// The warning a page shows when one step of its work fails and the page goes on without it:
// a COM error under its description, with that description (or the automation error text and
// its HRESULT when it has none); a runtime error under "Unexpected error." with its message.
// Other failures pass. GUI thread only.
#pragma once

#include <functional>

class QWidget;

namespace orvane {

// Runs step; when it fails as above, shows the warning (owned by owner) and answers false.
bool doneOrWarned(QWidget* owner, const std::function<void()>& step);

}  // namespace orvane
