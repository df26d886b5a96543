// The few things about a MIPS32 instruction word that the board has to know.
#pragma once

#include <cstdint>

struct Instruction {
  uint32_t address;
  uint32_t word;

  uint32_t opcode() const { return word >> 26; }
  uint32_t rs() const { return word >> 21 & 31; }
  uint32_t rt() const { return word >> 16 & 31; }
  int32_t immediate() const { return static_cast<int16_t>(word); }

  bool is_cache() const { return opcode() == 0x2F; }
  bool adjusts_stack() const { return word >> 16 == 0x27BD; }  // addiu sp, sp, immediate
  bool branches_to_itself() const {
    return word == 0x1000FFFF || word == (0x08000000 | (address >> 2 & 0x03FFFFFF));  // b, j
  }
};
