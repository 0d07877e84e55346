#pragma once

#include <string>

#include "ui/control.h"

namespace vornik {

// A picture: one image of a named image list, drawn within the control's bounds.
//
// User-interface thread only.
class Image : public Control {
 public:
  using Control::Control;

  const std::string& ImageList() const { return image_list_; }
  int ImageIndex() const { return image_index_; }
  // Shows image `index` of `image_list`; -1 shows nothing.
  void SetPicture(std::string image_list, int index) {
    if (image_list == image_list_ && index == image_index_) return;
    image_list_ = std::move(image_list);
    image_index_ = index;
    NotifyChanged();
  }

 private:
  std::string image_list_;
  int image_index_ = -1;
};

}  // namespace vornik
