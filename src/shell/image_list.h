#pragma once

#include <map>
#include <string>
#include <string_view>

namespace vornik {

// Names of the main window's image lists. The pictures belong to the views; the program speaks
// only of names and indexes.
inline constexpr std::string_view kILCoDIcons = "ILCoDIcons";      // devices and services, 19
inline constexpr std::string_view kILStates = "ILStates";          // connection states, 4
inline constexpr std::string_view kILPageImages = "ILPageImages";  // tabs of the pages, 7
inline constexpr std::string_view kILAppImage = "ILAppImage";      // the application, 1
inline constexpr std::string_view kILErrorImage = "ILErrorImage";  // the error sign of boxes, 1
inline constexpr std::string_view kIconsIdle = "IconsIdle";        // tray, 1
inline constexpr std::string_view kIconsConnected = "IconsConnected";  // tray, 2
inline constexpr std::string_view kIconsActive = "IconsActive";        // tray, 4

// An image list of a window: its name, its size, and which of its images serve as overlays
// (drawn over another image of a tree node). User-interface thread only.
class ImageList {
 public:
  ImageList(std::string_view name, int count) : name_(name), count_(count) {}

  const std::string& Name() const { return name_; }
  int Count() const { return count_; }

  // Makes image `image` the overlay numbered `overlay`; false for an image outside the list.
  bool Overlay(int image, int overlay);
  // The image of overlay `overlay`, or -1 when none is defined.
  int OverlayImage(int overlay) const;

 private:
  std::string name_;
  int count_;
  std::map<int, int> overlays_;  // overlay number → image index
};

}  // namespace vornik
