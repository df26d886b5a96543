#include "startup/packer/image_limits.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>

#include "image_layout.h"
#include "startup/packer/payload.h"
#include "startup/packer/report.h"
#include "unpack/probability_model.h"

namespace {

using ImageLayout::kernel_room;
using ImageLayout::link_address;

[[noreturn]] void refuse(const std::string& reason) { throw std::runtime_error(reason); }

void check_stream(const Bytes& stream, uint32_t kernel_size) {
  const std::string way_out = "; run make clean and build again";
  constexpr size_t min_size = sizeof(StreamHeader) + rc_init_bytes;
  if (stream.size() < min_size) {
    refuse("the payload is " + with_commas(stream.size()) + " bytes, but a stream has at least " +
           with_commas(min_size) + way_out);
  }
  if (stream[0] > max_properties_byte) {
    refuse("the payload's properties byte is " + with_commas(stream[0]) +
           ", but the loader takes at most " + with_commas(max_properties_byte) + way_out);
  }
  if (declared_size(stream) != kernel_size) {
    refuse("the payload's size field says " + with_commas(declared_size(stream)) +
           " bytes, but the kernel has " + with_commas(kernel_size) + way_out);
  }
}

}  // namespace

uint64_t parse_ram_size(const std::string& text) {
  uint32_t number = 0;
  const auto [rest, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error == std::errc{}) {
    const std::string_view unit = rest;
    if (unit.empty()) return number;
    if (unit == "K") return uint64_t{number} << 10;
    if (unit == "M") return uint64_t{number} << 20;
  }
  refuse("RAM_SIZE is '" + text + "', but must be a 32-bit decimal number, alone or with K or M; " +
         "write it like RAM_SIZE=64M");
}

uint32_t checked_kernel_size(const std::string& path) {
  const std::string way_out = "; set KERNEL to a flat kernel file, such as vmlinux.bin";
  if (path.empty()) refuse("no kernel is given" + way_out);

  const std::string kernel = "the kernel '" + path + "'";
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(path, error);
  if (error == std::errc::not_supported) refuse(kernel + " is not a regular file" + way_out);
  if (error) refuse("cannot read " + kernel + ": " + error.message() + way_out);
  if (size == 0) refuse(kernel + " is 0 bytes, but must have at least 1" + way_out);
  if (size > kernel_room) {
    refuse(kernel + " is " + with_commas(size) + " bytes, but the kernel room holds " +
           with_commas(kernel_room) + "; shrink the kernel or its built-in file system");
  }
  return size;
}

Footprint check_image(const Executable& linked, uint32_t kernel_size, uint64_t ram_size) {
  const uint32_t payload_offset = linked.symbols.at("payload_start") - link_address;
  const Bytes stream(linked.segment.begin() + payload_offset, linked.segment.end());
  check_stream(stream, kernel_size);

  const uint32_t moved = linked.symbols.at("vars_start") - link_address;
  if (moved > kernel_room) {
    refuse("the image takes " + with_commas(moved) + " bytes, but at most " +
           with_commas(kernel_room) + " can move without overlap; shrink the kernel");
  }

  constexpr uint32_t ram_start = 0x80000000;
  const uint32_t ram_needed = linked.symbols.at("workspace_start") - ram_start +
                              workspace_cells(split_properties(stream[0])) * sizeof(Cell);
  if (ram_needed > ram_size) {
    refuse("the image needs " + with_commas(ram_needed) + " bytes of RAM, but RAM_SIZE is " +
           with_commas(ram_size) + "; shrink the kernel, or raise RAM_SIZE if the board has more");
  }
  return {static_cast<uint32_t>(stream.size()), ram_needed};
}
