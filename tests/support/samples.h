// Kernels and streams for tests, the same in every run.
#pragma once

#include <random>

#include "tests/support/stream_writer.h"

// Valid items of every kind, with short and long lengths and distances, for `size` bytes or more.
StreamWriter random_items(Properties properties, size_t size, std::mt19937& random);

// Bytes in which an encoder finds every kind of item.
Bytes sample_kernel(size_t size, uint32_t seed = 1);

// What liblzma makes of `kernel`. It needs lc + lp of at most 4.
Bytes liblzma_stream(const Bytes& kernel, Properties properties, bool end_marker);

Bytes with_declared_size(Bytes stream, uint64_t size);
