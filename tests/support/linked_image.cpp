#include "tests/support/linked_image.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "startup/packer/elf_writer.h"
#include "tests/support/shell.h"

Executable link_image(const Bytes& stream) {
  const char* const link = std::getenv("LINK_LOADER");
  if (!link) throw std::runtime_error("LINK_LOADER is not set; run the tests with make test");

  const std::string input = scratch_path("stream.lzma");
  const std::string output = scratch_path("stream.linked");
  std::ofstream(input) << std::string(stream.begin(), stream.end());
  const CommandResult result =
      shell("stream=" + quoted_word(input) + "; " + link + " -o " + quoted_word(output));
  if (result.status != 0) throw std::runtime_error(result.output);
  return read_elf(read_file(output));
}

// The RAM has room for the largest workspace.
LoadedBoard::LoadedBoard(const Bytes& stream, std::optional<uint32_t> address)
    : Board(40 << 20), image(link_image(stream)) {
  load(wrap_as_elf(image.segment), firmware_args, address);
}

uint32_t LoadedBoard::word(uint32_t address) {
  uint32_t value = 0;
  for (const uint8_t byte : memory(address, sizeof value)) value = value << 8 | byte;
  return value;
}

Bytes LoadedBoard::bytes(uint32_t address, size_t size) {
  const auto range = memory(address, size);
  return {range.begin(), range.end()};
}
