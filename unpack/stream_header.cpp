#include "unpack/stream_header.h"

#include "image_layout.h"
#include "loader_vars.h"
#include "unpack/stream_format.h"

namespace {

// Tests no bound: the build refuses a payload that is shorter than its header.
uint8_t payload_next_byte() {
  --loader_vars.payload_remaining;
  return *loader_vars.payload_cursor++;
}

}  // namespace

HeaderResult read_stream_header() {
  loader_vars.payload_cursor = ImageLayout::payload_start;
  loader_vars.payload_remaining = reinterpret_cast<uintptr_t>(ImageLayout::payload_end) -
                                  reinterpret_cast<uintptr_t>(ImageLayout::payload_start);

  StreamHeader header;
  auto* const bytes = reinterpret_cast<uint8_t*>(&header);
  for (uint32_t i = 0; i < sizeof header; ++i) bytes[i] = payload_next_byte();

  // The size's high half is dropped. So is the dictionary size: the output is the dictionary.
  uint32_t size = 0;
  for (int i = sizeof size - 1; i >= 0; --i) size = size << 8 | header.unpacked_size[i];
  loader_vars.unpacked_size = size;

  if (header.properties > max_properties_byte) return HeaderResult::bad_properties;
  const Properties properties = split_properties(header.properties);
  loader_vars.lc = properties.lc;
  loader_vars.lp = properties.lp;
  loader_vars.pb = properties.pb;
  return HeaderResult::ok;
}
