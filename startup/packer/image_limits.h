// What the loader takes on trust, and the build therefore checks. A broken limit throws.
#pragma once

#include <cstdint>
#include <string>

#include "startup/packer/elf_reader.h"

// RAM_SIZE: bytes, or with K or M.
uint64_t parse_ram_size(const std::string& text);

// The size of a kernel file that an image can carry.
uint32_t checked_kernel_size(const std::string& path);

struct Footprint {
  uint32_t payload_size;
  uint32_t ram_needed;  // from the start of RAM to the end of the workspace
};

Footprint check_image(const Executable& linked, uint32_t kernel_size, uint64_t ram_size);
