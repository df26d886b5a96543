// The board's UART. It is busy now and then, and throws at any access that a loader must not make.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "startup/packer/report.h"

class Uart {
 public:
  static constexpr uint32_t address = 0xB8020000;

  std::string output;           // what went down the line
  std::vector<uint32_t> words;  // the same, as stored
  std::string accesses;         // in order: 'b' read busy, 'r' read ready, 'W' write

  uint32_t read(uint32_t at, unsigned size) {
    expect("read", at, size, line_status);
    const bool busy = busy_reads_ > 0;
    if (busy) --busy_reads_;
    accesses += busy ? 'b' : 'r';
    // Every other bit says the opposite, to mislead a driver that polls the wrong one.
    return busy ? ~holding_empty : holding_empty;
  }

  void write(uint32_t at, unsigned size, uint32_t word) {
    expect("write", at, size, transmit_holding);
    if (!accesses.ends_with('r')) throw std::runtime_error("UART written before it read as ready");
    accesses += 'W';
    words.push_back(word);
    output += static_cast<char>(word);
    busy_reads_ = words.size() % 3;
  }

 private:
  static constexpr uint32_t transmit_holding = address;
  static constexpr uint32_t line_status = address + 0x14;
  static constexpr uint32_t holding_empty = 0x20;

  static void expect(const std::string& kind, uint32_t at, unsigned size, uint32_t allowed) {
    if (at == allowed && size == 4) return;
    throw std::runtime_error("stray UART " + kind + " of " + std::to_string(size) + " bytes at " +
                             hex(at));
  }

  size_t busy_reads_ = 2;  // the firmware's last character is still on its way
};
