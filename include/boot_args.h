#pragma once

#include <stdint.h>

// The four words that the firmware has for the kernel. Passed by value, they travel in a0..a3.
struct BootArgs {
  uint32_t a0, a1, a2, a3;

  bool operator==(const BootArgs&) const = default;
};
