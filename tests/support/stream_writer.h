// An LZMA encoder that writes the items it is given, valid or not, with any lc, lp and pb.
//
// It finds its probabilities by name, so it shares no cell layout with the loader.
#pragma once

#include <array>
#include <map>
#include <string_view>
#include <tuple>

#include "startup/packer/files.h"
#include "unpack/stream_format.h"

class StreamWriter {
 public:
  explicit StreamWriter(Properties properties = {.lc = 3, .lp = 0, .pb = 2})
      : properties_(properties) {}

  StreamWriter& literal(uint8_t byte);
  StreamWriter& literals(std::string_view text);
  StreamWriter& match(uint32_t distance, uint32_t length);
  StreamWriter& rep(uint32_t index, uint32_t length);
  StreamWriter& short_rep();
  StreamWriter& end_marker() { return match(0, 2); }

  // What the items so far unpack to. A copy from before the first byte adds nothing.
  const Bytes& output() const { return output_; }

  // Whether the stream ends in a byte that no item takes, and only the final check asks for.
  bool has_spare_byte() const { return range_ < 1 << 24; }

  // The stream so far, with no more bytes than a decoder needs.
  Bytes stream() const { return stream(output_.size()); }
  Bytes stream(uint64_t declared_size) const;

 private:
  using Context = std::tuple<std::string_view, uint32_t, uint32_t>;

  void normalize();
  void add_to_low(uint32_t amount);
  bool put_bit(const Context& context, bool bit, uint32_t node = 0);
  void put_tree(const Context& context, uint32_t bits, uint32_t value, bool reverse = false);
  void put_length(std::string_view coder, uint32_t length);
  void put_distance(uint32_t distance, uint32_t length);
  void start_copy(bool is_rep);
  void copy(uint32_t length);
  uint32_t pos_state() const { return output_.size() % (1 << properties_.pb); }

  Properties properties_;
  std::map<std::pair<Context, uint32_t>, uint32_t> odds_;
  Bytes low_ = Bytes(rc_init_bytes);  // the interval's lower end, as one big-endian number
  uint32_t range_ = UINT32_MAX;
  uint32_t state_ = 0;
  std::array<uint32_t, 4> reps_{1, 1, 1, 1};
  Bytes output_;
};
