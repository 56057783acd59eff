// ImageList: a strip of equally sized images that lists, headers and trees index by number.
//
// It is a shared object: whoever makes it owns it and hands references to the controls that
// show it; a control never changes or destroys a list it was given, and a list stays usable by
// its owner after the control is gone. Automation passes a list as its handle (handle_table.h),
// which controls turn back into the list with objectOfHandle<ImageList>. It has no members of
// its own. GUI thread only.
#pragma once

#include <QIcon>
#include <QSize>
#include <vector>

#include "platform/com/dispatch_object.h"

namespace orvane {

class ImageList : public DispatchObject<ImageList> {
 public:
  static MemberTable<ImageList> members() { return MemberTable<ImageList>(); }

  explicit ImageList(QSize imageSize) : imageSize_(imageSize) {}

  QSize imageSize() const noexcept { return imageSize_; }
  int count() const noexcept { return static_cast<int>(images_.size()); }
  // Appends an image and returns its index.
  int add(const QIcon& image) {
    images_.push_back(image);
    return count() - 1;
  }
  // The image at index; a null icon for an index outside the list (negative included), which
  // widgets draw as no image.
  QIcon image(int index) const {
    return index >= 0 && index < count() ? images_[static_cast<std::size_t>(index)] : QIcon();
  }

 private:
  QSize imageSize_;
  std::vector<QIcon> images_;
};

}  // namespace orvane
