#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "startup/packer/files.h"

// A big-endian MIPS executable with one loadable segment: a link's result, or an image file.
struct Executable {
  uint32_t entry;
  uint32_t address;  // of the segment
  Bytes segment;
  std::map<std::string, uint32_t> symbols;
};

Executable read_elf(const Bytes& file);
