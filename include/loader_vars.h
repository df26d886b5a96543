#pragma once

#include <stdint.h>

#include "image_layout.h"

// All the variables that the loader has outside its stack and the decoder's workspace.
struct LoaderVars {
  const uint8_t* payload_cursor;
  uint32_t payload_remaining;
  uint32_t unpacked_size;
  uint32_t lc, lp, pb;
  uint32_t kernel_load_address;
};
static_assert(sizeof(LoaderVars) <= ImageLayout::vars_size);

extern LoaderVars loader_vars asm("vars_start");
