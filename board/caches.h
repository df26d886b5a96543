// The board's caches, only as far as needed to tell whether a fetch would see the latest store.
// They take offsets into RAM.
#pragma once

#include <cstdint>
#include <vector>

class Caches {
 public:
  static constexpr uint32_t line_size = 32;

  explicit Caches(uint32_t ram_size) : lines_(ram_size / line_size, Line::coherent) {}

  void store(uint32_t offset) { lines_[offset / line_size] = Line::dirty; }

  void write_back(uint32_t offset) { advance(offset, Line::dirty, Line::written_back); }

  // Does nothing for a dirty line, which could refill with the old bytes at any time.
  void invalidate(uint32_t offset) { advance(offset, Line::written_back, Line::coherent); }

  bool coherent(uint32_t offset) const { return lines_[offset / line_size] == Line::coherent; }

 private:
  enum class Line : uint8_t { coherent, dirty, written_back };

  void advance(uint32_t offset, Line from, Line to) {
    Line& line = lines_[offset / line_size];
    if (line == from) line = to;
  }

  std::vector<Line> lines_;
};
