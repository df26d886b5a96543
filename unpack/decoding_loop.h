// Rebuilds the output from the range decoder's bits. One turn of the loop is an "item": it adds a
// new byte, or repeats old ones. Nothing here depends on the board.
//
// All of it expands into one function, so that its state can stay in registers.
#pragma once

#include <stdint.h>

#include "unpack/lzma_decode.h"
#include "unpack/probability_model.h"
#include "unpack/range_decoder.h"

inline constexpr uint32_t min_match_length = 2;
inline constexpr uint32_t first_slot_with_low_bits = 4;
inline constexpr uint32_t first_slot_with_direct_bits = 14;
inline constexpr uint32_t end_marker_distance = 0;

struct DecoderState {
  uint8_t* const output;  // also the dictionary
  const uint32_t output_size;
  const uint32_t lc;
  const uint32_t pos_mask;
  const uint32_t literal_pos_mask;

  uint32_t output_pos = 0;
  // The latest items: 0..6 end in a literal. Behind a literal, 7 is a match, 8 a rep match and 9 a
  // short rep. Behind a copy, 10 is a match and 11 either rep.
  int32_t state = 0;
  // The latest distances. Once there is any output, none reaches before its start.
  uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1;
  uint8_t prev_byte = 0;
};

enum class [[nodiscard]] ItemResult{written, end_marker, data_error};

[[gnu::always_inline]] inline bool after_literal(const DecoderState& d) { return d.state < 7; }

[[gnu::always_inline]] inline uint8_t match_byte(const DecoderState& d) {
  return d.output[d.output_pos - d.rep0];
}

[[gnu::always_inline]] inline void put_byte(DecoderState& d, uint8_t byte) {
  d.output[d.output_pos] = byte;
  d.prev_byte = byte;
  ++d.output_pos;
}

[[gnu::always_inline]] inline ItemResult put_literal(const RangeDecoder& rc, DecoderState& d,
                                                     uint8_t byte) {
  if (rc_stalled(rc)) [[unlikely]]
    return ItemResult::data_error;
  put_byte(d, byte);
  return ItemResult::written;
}

[[gnu::always_inline]] inline ItemResult put_short_rep(const RangeDecoder& rc, DecoderState& d) {
  if (d.output_pos == 0 || rc_stalled(rc)) return ItemResult::data_error;
  put_byte(d, match_byte(d));
  d.state = after_literal(d) ? 9 : 11;
  return ItemResult::written;
}

// Source and target may overlap, which is how LZMA codes a run: no load may pass an earlier store.
[[gnu::always_inline]] inline ItemResult put_copy(const RangeDecoder& rc, DecoderState& d,
                                                  uint32_t length) {
  if (d.rep0 > d.output_pos || rc_stalled(rc)) [[unlikely]]
    return ItemResult::data_error;
  uint8_t* to = d.output + d.output_pos;
  const uint8_t* from = to - d.rep0;
  d.output_pos += length;
  if (d.output_pos > d.output_size) d.output_pos = d.output_size;
  const uint8_t* const end = d.output + d.output_pos;
  // Two bytes a turn share the steps of the two pointers.
  do {
    to[0] = d.prev_byte = from[0];
    if (to == end - 1) break;
    to[1] = d.prev_byte = from[1];
    to += 2;
    from += 2;
  } while (to != end);
  return ItemResult::written;
}

// Behind a copy, the byte that would have come next chooses the cells, until a bit differs from it.
[[gnu::always_inline]] inline uint8_t decode_matched_literal(RangeDecoder& rc, LiteralCoder& coder,
                                                             uint32_t expected) {
  TreeWalk walk;
  expected <<= 24;  // in the sign bit, a bit needs no mask
  do {
    const bool same =
        expected >> 31 ? walk.step(rc, coder.matched[1]) : !walk.step(rc, coder.matched[0]);
    if (!same) break;
    expected <<= 1;
  } while (!walk.has(8));
  while (!walk.has(8)) walk.step(rc, coder.plain);
  return walk.value(8);
}

[[gnu::always_inline]] inline uint8_t decode_literal(RangeDecoder& rc, ProbWorkspace& model,
                                                     DecoderState& d) {
  // The position's low lp bits, then the previous byte's high lc bits.
  LiteralCoder& coder =
      model.Literal[((d.output_pos & d.literal_pos_mask) << 8 | d.prev_byte) >> (8 - d.lc)];
  if (after_literal(d)) {
    d.state -= 3;  // 0..6 become 0, 0, 0, 0, 1, 2, 3
    if (d.state < 0) d.state = 0;
    return rc_decode_bit_tree<8, 2>(rc, coder.plain);
  }
  d.state -= 3;  // 7..11 become 4, 5, 6, 4, 5
  if (!after_literal(d)) d.state -= 3;
  if (rc_stalled(rc)) return 0;  // a failed stream must not cause even this one read
  return decode_matched_literal(rc, coder, match_byte(d));
}

// Returns the length less min_match_length.
[[gnu::always_inline]] inline uint32_t decode_length(RangeDecoder& rc, LengthCoder& coder,
                                                     uint32_t pos_state) {
  constexpr uint32_t short_lengths = 1 << short_length_bits;
  auto* tree = &coder.Low[pos_state];
  uint32_t base = 0;
  if (rc_decode_bit(rc, coder.Choice)) {
    if (rc_decode_bit(rc, coder.Choice2)) {
      return 2 * short_lengths + rc_decode_bit_tree<long_length_bits, 1>(rc, coder.High);
    }
    tree = &coder.Mid[pos_state];
    base = short_lengths;
  }
  return base + rc_decode_bit_tree<short_length_bits, 3>(rc, *tree);
}

// The slot gives the two top bits of (distance - 1), and how many bits follow them.
[[gnu::always_inline]] inline uint32_t decode_distance(RangeDecoder& rc, ProbWorkspace& model,
                                                       uint32_t length_code) {
  const uint32_t length_state =
      length_code < length_state_count ? length_code : length_state_count - 1;
  const uint32_t slot = rc_decode_bit_tree<slot_bits, 2>(rc, model.PosSlot[length_state]);
  if (slot < first_slot_with_low_bits) return slot + 1;

  uint32_t bits = (slot >> 1) - 1;
  uint32_t code = (2 | (slot & 1)) << bits;
  Cell* tree = model.Align;
  if (slot < first_slot_with_direct_bits) {
    // The root, cell 1, is SpecPos[code - slot]. So cell 0 can lie before SpecPos, and has to be
    // counted from the start of the workspace.
    constexpr uint32_t before_spec_pos = offsetof(ProbWorkspace, SpecPos) / sizeof(Cell) - 1;
    tree = reinterpret_cast<Cell*>(&model) + (before_spec_pos + code - slot);
  } else {
    code += rc_decode_direct_bits(rc, bits - align_bits) << align_bits;
    bits = align_bits;
  }
  return rc_decode_reverse_bit_tree(rc, tree, bits, code) + 1;
}

// Moves rep1, rep2 or rep3 to the front.
[[gnu::always_inline]] inline void choose_older_rep(RangeDecoder& rc, ProbWorkspace& model,
                                                    DecoderState& d) {
  uint32_t distance = d.rep1;
  if (rc_decode_bit(rc, model.IsRepG1[d.state])) {
    distance = d.rep2;
    if (rc_decode_bit(rc, model.IsRepG2[d.state])) {
      distance = d.rep3;
      d.rep3 = d.rep2;
    }
    d.rep2 = d.rep1;
  }
  d.rep1 = d.rep0;
  d.rep0 = distance;
}

[[gnu::always_inline]] inline LengthCoder* begin_match(ProbWorkspace& model, DecoderState& d) {
  d.rep3 = d.rep2;
  d.rep2 = d.rep1;
  d.rep1 = d.rep0;
  d.state = after_literal(d) ? 7 : 10;
  return &model.LenCoder;
}

[[gnu::always_inline]] inline LengthCoder* begin_rep_match(ProbWorkspace& model, DecoderState& d) {
  d.state = after_literal(d) ? 8 : 11;
  return &model.RepLenCoder;
}

[[gnu::always_inline]] inline ItemResult decode_item(RangeDecoder& rc, ProbWorkspace& model,
                                                     DecoderState& d) {
  const uint32_t pos_state = d.output_pos & d.pos_mask;
  if (!rc_decode_bit(rc, model.IsMatch[d.state][pos_state])) {
    return put_literal(rc, d, decode_literal(rc, model, d));
  }

  // A match and a rep match go on together, so that the length decoder is expanded only once.
  LengthCoder* coder;
  const bool is_rep = rc_decode_bit(rc, model.IsRep[d.state]);
  if (!is_rep) {
    coder = begin_match(model, d);
  } else {
    if (rc_decode_bit(rc, model.IsRepG0[d.state])) {
      choose_older_rep(rc, model, d);
    } else if (!rc_decode_bit(rc, model.IsRep0Long[d.state][pos_state])) {
      return put_short_rep(rc, d);
    }
    coder = begin_rep_match(model, d);
  }
  const uint32_t length_code = decode_length(rc, *coder, pos_state);
  if (!is_rep) {
    d.rep0 = decode_distance(rc, model, length_code);
    if (d.rep0 == end_marker_distance) return ItemResult::end_marker;
  }
  return put_copy(rc, d, length_code + min_match_length);
}

[[gnu::always_inline]] inline ProbWorkspace& reset_model(Cell* cells, Properties properties) {
  Cell* cell = cells;
  do {
    *cell++ = even_odds;
  } while (cell != cells + workspace_cells(properties));
  return *reinterpret_cast<ProbWorkspace*>(cells);
}

// Decodes until the output is full or an end marker comes. `cells` holds workspace_cells().
[[gnu::always_inline]] inline DecodeResult decode_stream(Properties properties,
                                                         const uint8_t* input, uint32_t input_size,
                                                         uint8_t* output, uint32_t output_size,
                                                         Cell* cells) {
  DecoderState d{.output = output,
                 .output_size = output_size,
                 .lc = properties.lc,
                 .pos_mask = (1u << properties.pb) - 1,
                 .literal_pos_mask = (1u << properties.lp) - 1};
  ProbWorkspace& model = reset_model(cells, properties);
  RangeDecoder rc = rc_init(input, input + input_size);

  while (d.output_pos != d.output_size) {
    const ItemResult result = decode_item(rc, model, d);
    if (result == ItemResult::data_error) return DecodeResult::data_error;
    if (result == ItemResult::end_marker) break;
  }

  // A whole stream has the byte that one more normalisation would take. A stalled one fails too.
  const bool cut_short = rc_needs_byte(rc) && rc.input_pos == rc.input_end;
  return cut_short ? DecodeResult::data_error : DecodeResult::success;
}
