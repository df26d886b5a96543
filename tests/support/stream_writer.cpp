#include "tests/support/stream_writer.h"

#include <algorithm>
#include <bit>

#include "startup/packer/payload.h"

StreamWriter& StreamWriter::literal(uint8_t byte) {
  put_bit({"IsMatch", state_, pos_state()}, false);
  const size_t pos = output_.size();
  const uint32_t previous = pos == 0 ? 0 : output_.back();
  const uint32_t by_position = pos % (1 << properties_.lp);
  const uint32_t by_previous = previous >> (8 - properties_.lc);
  const uint32_t expected = state_ >= 7 && reps_[0] <= pos ? output_[pos - reps_[0]] : 0;
  bool matching = state_ >= 7;
  for (uint32_t node = 1, mask = 0x80; mask != 0; mask >>= 1) {
    const bool bit = byte & mask;
    const bool expected_bit = expected & mask;
    const char* const tree = !matching ? "plain" : expected_bit ? "matched 1" : "matched 0";
    node = 2 * node + put_bit({tree, by_position, by_previous}, bit, node);
    matching &= bit == expected_bit;
  }
  state_ = std::array{0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 4, 5}[state_];
  output_.push_back(byte);
  return *this;
}

StreamWriter& StreamWriter::literals(std::string_view text) {
  for (const char c : text) literal(c);
  return *this;
}

StreamWriter& StreamWriter::match(uint32_t distance, uint32_t length) {
  start_copy(false);
  put_length("match", length);
  put_distance(distance, length);
  reps_ = {distance, reps_[0], reps_[1], reps_[2]};
  state_ = state_ < 7 ? 7 : 10;
  copy(length);
  return *this;
}

StreamWriter& StreamWriter::rep(uint32_t index, uint32_t length) {
  start_copy(true);
  if (!put_bit({"IsRepG0", state_, 0}, index > 0)) {
    put_bit({"IsRep0Long", state_, pos_state()}, true);
  } else if (put_bit({"IsRepG1", state_, 0}, index > 1)) {
    put_bit({"IsRepG2", state_, 0}, index > 2);
  }
  put_length("rep", length);
  std::rotate(reps_.begin(), reps_.begin() + index, reps_.begin() + index + 1);
  state_ = state_ < 7 ? 8 : 11;
  copy(length);
  return *this;
}

StreamWriter& StreamWriter::short_rep() {
  start_copy(true);
  put_bit({"IsRepG0", state_, 0}, false);
  put_bit({"IsRep0Long", state_, pos_state()}, false);
  state_ = state_ < 7 ? 9 : 11;
  copy(1);
  return *this;
}

Bytes StreamWriter::stream(uint64_t declared_size) const {
  Bytes bytes = stream_header(properties_, output_.size(), declared_size);
  bytes.insert(bytes.end(), low_.begin(), low_.end());
  if (has_spare_byte()) bytes.push_back(0);
  return bytes;
}

void StreamWriter::normalize() {
  if (!has_spare_byte()) return;
  range_ <<= 8;
  low_.push_back(0);
}

void StreamWriter::add_to_low(uint32_t amount) {
  uint64_t carry = amount;
  for (auto digit = low_.rbegin(); carry != 0; ++digit, carry >>= 8) *digit = carry += *digit;
}

bool StreamWriter::put_bit(const Context& context, bool bit, uint32_t node) {
  normalize();
  uint32_t& p = odds_.try_emplace({context, node}, 1024).first->second;
  const uint32_t bound = (range_ >> 11) * p;
  if (bit) add_to_low(bound);
  range_ = bit ? range_ - bound : bound;
  p = bit ? p - p / 32 : p + (2048 - p) / 32;
  return bit;
}

void StreamWriter::put_tree(const Context& context, uint32_t bits, uint32_t value, bool reverse) {
  for (uint32_t i = 0, node = 1; i < bits; ++i) {
    node = 2 * node + put_bit(context, value >> (reverse ? i : bits - 1 - i) & 1, node);
  }
}

void StreamWriter::put_length(std::string_view coder, uint32_t length) {
  enum Element : uint32_t { choice, choice2, low, mid, high };
  if (!put_bit({coder, choice, 0}, length >= 10)) {
    put_tree({coder, low, pos_state()}, 3, length - 2);
  } else if (!put_bit({coder, choice2, 0}, length >= 18)) {
    put_tree({coder, mid, pos_state()}, 3, length - 10);
  } else {
    put_tree({coder, high, 0}, 8, length - 18);
  }
}

void StreamWriter::put_distance(uint32_t distance, uint32_t length) {
  const uint32_t code = distance - 1;
  const uint32_t low_bits = code < 4 ? 0 : std::bit_width(code) - 2;
  const uint32_t slot = 2 * low_bits + (code >> low_bits);
  put_tree({"PosSlot", std::min(length - 2, 3u), 0}, 6, slot);
  if (slot < 14) return put_tree({"SpecPos", slot, 0}, low_bits, code, true);
  for (uint32_t i = low_bits; i-- > 4;) {
    normalize();
    range_ >>= 1;
    if (code >> i & 1) add_to_low(range_);
  }
  put_tree({"Align", 0, 0}, 4, code, true);
}

void StreamWriter::start_copy(bool is_rep) {
  put_bit({"IsMatch", state_, pos_state()}, true);
  put_bit({"IsRep", state_, 0}, is_rep);
}

void StreamWriter::copy(uint32_t length) {
  if (reps_[0] == 0 || reps_[0] > output_.size()) return;
  while (length-- > 0) output_.push_back(output_[output_.size() - reps_[0]]);
}
