// The fixed addresses and sizes of an image. README.md draws the map.
#pragma once

#include "constant.h"

#ifdef __cplusplus
namespace ImageLayout {
#endif

CONSTANT load_address = 0x80060000;  // the firmware loads the image here; the kernel runs here
CONSTANT link_address = 0x81800000;  // the loader moves itself here
CONSTANT kernel_room = link_address - load_address;
CONSTANT vars_size = 32;
CONSTANT stack_size = 8 * 1024;

#ifdef __cplusplus
// These move with the payload's length, so startup/loader.ld defines them.
extern "C" const uint8_t payload_start[], payload_end[];
extern "C" uint32_t workspace_start[];
}  // namespace ImageLayout
#endif
