#include "startup/packer/payload.h"

#include <endian.h>

#include <cstring>
#include <stdexcept>

lzma_options_lzma payload_options() {
  lzma_options_lzma options{};
  lzma_lzma_preset(&options, 9);
  // MIPS code is 4-byte words, so a byte's place in its word says more than the byte before it.
  options.lc = 1;
  options.lp = 2;
  options.pb = 2;
  options.dict_size = 8 << 20;
  return options;
}

Bytes compress(const Bytes& kernel, lzma_options_lzma options) {
  // LZMA1EXT leaves out the end marker, which the exact size makes needless.
  const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  Bytes stream =
      stream_header({options.lc, options.lp, options.pb}, options.dict_size, kernel.size());
  size_t end = stream.size();
  stream.resize(2 * kernel.size() + 1024);  // LZMA grows random bytes by a few per cent only
  const lzma_ret result = lzma_raw_buffer_encode(filters, nullptr, kernel.data(), kernel.size(),
                                                 stream.data(), &end, stream.size());
  if (result != LZMA_OK) {
    throw std::runtime_error("liblzma failed with code " + std::to_string(result) +
                             "; check that it is version 5.4 or later and that memory is free");
  }
  stream.resize(end);
  return stream;
}

Bytes stream_header(Properties properties, uint32_t dictionary_size, uint64_t unpacked_size) {
  Bytes header{static_cast<uint8_t>(join_properties(properties))};
  const auto append_little_endian = [&](auto number) {
    for (size_t i = 0; i < sizeof number; ++i) header.push_back(number >> 8 * i);
  };
  append_little_endian(dictionary_size);
  append_little_endian(unpacked_size);
  return header;
}

uint64_t declared_size(const Bytes& stream) {
  uint64_t size;
  std::memcpy(&size, &stream[offsetof(StreamHeader, unpacked_size)], sizeof size);
  return le64toh(size);
}
