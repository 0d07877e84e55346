#include "shell/file_version.h"

namespace vornik {

FileVersion ProgramFileVersion() {
  return {(std::uint32_t{VORNIK_VERSION_MAJOR} << 16) | VORNIK_VERSION_MINOR,
          (std::uint32_t{VORNIK_VERSION_PATCH} << 16) | VORNIK_VERSION_TWEAK};
}

std::string VersionText(const FileVersion& version) {
  return std::to_string(version.ms >> 16) + "." + std::to_string(version.ms & 0xFFFF) + "." +
         std::to_string(version.ls >> 16) + " Build " + std::to_string(version.ls & 0xFFFF);
}

}  // namespace vornik
