// Turns the coded bytes into bits.
//
// An operation that needs a byte when none is left stalls the decoder. From then on all bits are 0
// and no input or cell is touched, so a caller has to test rc_stalled only before it writes.
#pragma once

#include <stdint.h>

#include "unpack/probability_model.h"
#include "unpack/stream_format.h"

struct RangeDecoder {
  uint32_t range;  // 0 once stalled, and only then
  uint32_t code;
  const uint8_t* input_pos;
  const uint8_t* input_end;
};

[[gnu::always_inline]] inline bool rc_stalled(const RangeDecoder& rc) { return rc.range == 0; }

[[gnu::always_inline]] inline bool rc_needs_byte(const RangeDecoder& rc) {
  return rc.range < 1 << 24;
}

// The first byte is shifted out again, so its value does not matter.
[[gnu::always_inline]] inline RangeDecoder rc_init(const uint8_t* input, const uint8_t* end) {
  RangeDecoder rc{.range = 0, .code = 0, .input_pos = input, .input_end = end};
  for (uint32_t i = 0; i < rc_init_bytes; ++i) {
    if (rc.input_pos == rc.input_end) return rc;
    rc.code = rc.code << 8 | *rc.input_pos++;
  }
  rc.range = UINT32_MAX;
  return rc;
}

// Returns false if it stalls. One byte is always enough: no bit narrows the range by 2^8 or more.
[[nodiscard, gnu::always_inline]] inline bool rc_normalize(RangeDecoder& rc) {
  if (rc_needs_byte(rc)) [[unlikely]] {
    if (rc.input_pos == rc.input_end) {
      rc.range = 0;
      return false;
    }
    rc.range <<= 8;
    rc.code = rc.code << 8 | *rc.input_pos++;
  }
  return true;
}

[[gnu::always_inline]] inline bool rc_decode_bit(RangeDecoder& rc, Cell& cell) {
  if (!rc_normalize(rc)) return false;
  const uint32_t p = cell;
  const uint32_t bound = (rc.range >> probability_bits) * p;
  if (rc.code >= bound) {
    rc.range -= bound;
    rc.code -= bound;
    cell = p - (p >> adaptation_bits);
    return true;
  }
  rc.range = bound;
  // Equals p + ((2048 - p) >> 5), but keeps no constant in a register.
  cell = p - (static_cast<int32_t>(p - highest_odds) >> adaptation_bits);
  return false;
}

// The way down a bit tree so far. It holds a byte offset, not an index, to save a shift per step.
class TreeWalk {
 public:
  [[gnu::always_inline]] bool step(RangeDecoder& rc, Cell* tree) {
    Cell& cell = *reinterpret_cast<Cell*>(reinterpret_cast<char*>(tree) + offset_);
    offset_ *= 2;
    if (!rc_decode_bit(rc, cell)) return false;
    offset_ += sizeof(Cell);
    return true;
  }

  [[gnu::always_inline]] bool has(uint32_t bits) const { return offset_ >= sizeof(Cell) << bits; }

  [[gnu::always_inline]] uint32_t value(uint32_t bits) const {
    return offset_ / sizeof(Cell) - (1 << bits);
  }

 private:
  uint32_t offset_ = sizeof(Cell);
};

// Highest bit first. The loop holds `unrolled` steps: each takes some 100 bytes, and saves a test.
template <uint32_t bits, uint32_t unrolled>
[[gnu::always_inline]] inline uint32_t rc_decode_bit_tree(RangeDecoder& rc, BitTree<bits>& tree) {
  static_assert(bits % unrolled == 0);
  TreeWalk walk;
  do {
#pragma GCC unroll 8
    for (uint32_t i = 0; i < unrolled; ++i) walk.step(rc, tree);
  } while (unrolled != bits && !walk.has(bits));
  return walk.value(bits);
}

// Lowest bit first, straight into the zero bits at the bottom of `value`, to spare a register.
[[gnu::always_inline]] inline uint32_t rc_decode_reverse_bit_tree(RangeDecoder& rc, Cell* tree,
                                                                  uint32_t bits, uint32_t value) {
  TreeWalk walk;
  uint32_t bit = 1;
  do {
    if (walk.step(rc, tree)) value |= bit;
    bit <<= 1;
  } while (bit != 1u << bits);
  return value;
}

// Highest bit first, each at even odds.
[[gnu::always_inline]] inline uint32_t rc_decode_direct_bits(RangeDecoder& rc, uint32_t bits) {
  uint32_t value = 0;
  uint32_t bit = 1 << (bits - 1);
  do {
    if (!rc_normalize(rc)) return 0;
    rc.range >>= 1;
    if (rc.code >= rc.range) {
      rc.code -= rc.range;
      value |= bit;
    }
    bit >>= 1;
  } while (bit != 0);
  return value;
}
