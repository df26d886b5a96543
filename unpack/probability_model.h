// LZMA's adaptive model: one cell for each context in which a bit is decoded.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "unpack/stream_format.h"

// The probability that the next bit is 0, in units of 1 / 2^probability_bits.
using Cell = uint32_t;
inline constexpr uint32_t probability_bits = 11;
inline constexpr Cell even_odds = 1 << (probability_bits - 1);

// A bit moves its cell by 1 / 2^adaptation_bits of the way to certainty, rounded down. So cells
// stay within 31..2017.
inline constexpr uint32_t adaptation_bits = 5;
inline constexpr Cell highest_odds = (1 << probability_bits) - (1 << adaptation_bits) + 1;

// The root is cell 1 and the children of cell m are 2m and 2m + 1. Cell 0 is never used.
template <uint32_t bits>
using BitTree = Cell[1 << bits];

inline constexpr uint32_t state_count = 12;
inline constexpr uint32_t pos_state_count = 16;
inline constexpr uint32_t length_state_count = 4;
inline constexpr uint32_t short_length_bits = 3;
inline constexpr uint32_t long_length_bits = 8;
inline constexpr uint32_t slot_bits = 6;
inline constexpr uint32_t align_bits = 4;

struct LengthCoder {
  Cell Choice;
  Cell Choice2;
  BitTree<short_length_bits> Low[pos_state_count];
  BitTree<short_length_bits> Mid[pos_state_count];
  BitTree<long_length_bits> High;
};

struct LiteralCoder {
  BitTree<8> plain;
  BitTree<8> matched[2];  // by the match byte's bit
};

struct ProbWorkspace {
  Cell IsMatch[state_count][pos_state_count];
  Cell IsRep[state_count];
  Cell IsRepG0[state_count];
  Cell IsRepG1[state_count];
  Cell IsRepG2[state_count];
  Cell IsRep0Long[state_count][pos_state_count];
  BitTree<slot_bits> PosSlot[length_state_count];
  Cell SpecPos[114];  // the trees of slots 4..13 back to back, each without its cell 0
  BitTree<align_bits> Align;
  LengthCoder LenCoder;
  LengthCoder RepLenCoder;
  LiteralCoder Literal[];  // 2^(lc + lp) of them
};
static_assert(offsetof(ProbWorkspace, PosSlot) == 432 * sizeof(Cell));
static_assert(offsetof(ProbWorkspace, LenCoder) == 818 * sizeof(Cell));
static_assert(offsetof(ProbWorkspace, Literal) == 1846 * sizeof(Cell));
static_assert(sizeof(LiteralCoder) == 768 * sizeof(Cell));

constexpr uint32_t workspace_cells(Properties properties) {
  return sizeof(ProbWorkspace) / sizeof(Cell) +
         (sizeof(LiteralCoder) / sizeof(Cell) << (properties.lc + properties.lp));
}
