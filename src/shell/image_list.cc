/*
 * Keeps an image list's map from overlay numbers to images; only the image index is checked
 * against the list's size.
 */
#include "shell/image_list.h"

namespace vornik {

bool ImageList::Overlay(int image, int overlay) {
  if (image < 0 || image >= count_) return false;
  // A repeated overlay number replaces its earlier image.
  overlays_[overlay] = image;
  return true;
}

int ImageList::OverlayImage(int overlay) const {
  const auto it = overlays_.find(overlay);
  return it == overlays_.end() ? -1 : it->second;
}

}  // namespace vornik
