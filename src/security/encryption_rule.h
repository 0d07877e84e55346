#pragma once

#include "ui/check_box.h"

namespace vornik {

// Encryption needs authentication: switching authentication on or off switches encryption with
// it, and encryption can be chosen only while authentication is on.
inline void FollowAuthentication(const CheckBox& authentication, CheckBox& encryption) {
  const bool on = authentication.Checked();
  encryption.SetEnabled(on);
  encryption.SetChecked(on);
}

}  // namespace vornik
