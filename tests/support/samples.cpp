#include "tests/support/samples.h"

#include <algorithm>

#include "startup/packer/payload.h"

StreamWriter random_items(Properties properties, size_t size, std::mt19937& random) {
  // Below `limit`, with small numbers as likely as large ones.
  const auto skewed = [&](uint32_t limit) -> uint32_t {
    const uint32_t bits = random() % (std::bit_width(limit) + 1);
    return random() % std::min(limit, 1u << bits);
  };
  StreamWriter writer(properties);
  writer.literal(random());
  while (writer.output().size() < size) {
    const uint32_t kind = random() % 16;
    const uint32_t length = 2 + skewed(kind % 2 ? 272 : 16);
    if (kind < 4) {
      writer.match(1 + skewed(writer.output().size()), length);
    } else if (kind < 6) {
      writer.rep(random() % 4, length);
    } else if (kind < 7) {
      writer.short_rep();
    } else {
      writer.literal(writer.output().back() ^ skewed(256));
    }
  }
  return writer;
}

Bytes sample_kernel(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  Bytes kernel = random_items({}, size, random).output();
  kernel.resize(size);
  return kernel;
}

Bytes liblzma_stream(const Bytes& kernel, Properties properties, bool end_marker) {
  lzma_options_lzma options = payload_options();
  options.lc = properties.lc;
  options.lp = properties.lp;
  options.pb = properties.pb;
  options.dict_size = std::max<uint32_t>(kernel.size(), LZMA_DICT_SIZE_MIN);
  options.ext_flags = end_marker ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
  return compress(kernel, options);
}

Bytes with_declared_size(Bytes stream, uint64_t size) {
  for (size_t i = offsetof(StreamHeader, unpacked_size); i < sizeof(StreamHeader); ++i) {
    stream[i] = size;
    size >>= 8;
  }
  return stream;
}
