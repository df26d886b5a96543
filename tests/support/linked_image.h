// The loader's own objects, linked around any stream with none of the build's checks.
#pragma once

#include <optional>

#include "board/hand_off.h"
#include "startup/packer/elf_reader.h"

Executable link_image(const Bytes& stream);

// A board whose firmware has loaded such an image, to `address` if one is given.
struct LoadedBoard : Board {
  explicit LoadedBoard(const Bytes& stream, std::optional<uint32_t> address = {});

  uint32_t symbol(const std::string& name) const { return image.symbols.at(name); }
  uint32_t word(uint32_t address);
  Bytes bytes(uint32_t address, size_t size);

  const Executable image;
};
