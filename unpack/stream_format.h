// The shape of an LZMA-alone stream: a header, then range-coded data. The packer uses it too.
#pragma once

#include <stdint.h>

// Numbers are little-endian.
struct StreamHeader {
  uint8_t properties;
  uint8_t dictionary_size[4];
  uint8_t unpacked_size[8];
};
static_assert(sizeof(StreamHeader) == 13);

// The coded data begins with this many bytes, which start the range decoder.
inline constexpr uint32_t rc_init_bytes = 5;

struct Properties {
  uint32_t lc;  // high bits of the previous byte that choose a literal's coder, 0..8
  uint32_t lp;  // low bits of the position that do so, 0..4
  uint32_t pb;  // low bits of the position that make the position state, 0..4
};

constexpr uint32_t join_properties(Properties properties) {
  return (properties.pb * 5 + properties.lp) * 9 + properties.lc;
}

inline constexpr uint32_t max_properties_byte = join_properties({.lc = 8, .lp = 4, .pb = 4});

constexpr Properties split_properties(uint32_t byte) {
  uint32_t pb = 0, lp = 0;
  for (; byte >= 5 * 9; byte -= 5 * 9) ++pb;
  for (; byte >= 9; byte -= 9) ++lp;
  return {.lc = byte, .lp = lp, .pb = pb};
}
