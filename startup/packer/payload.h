// Makes the LZMA-alone stream that an image carries.
#pragma once

#include <lzma.h>

#include "startup/packer/files.h"
#include "unpack/stream_format.h"

// The encoder's settings for an image.
lzma_options_lzma payload_options();

// A whole stream, with the exact size in its header.
Bytes compress(const Bytes& kernel, lzma_options_lzma options = payload_options());

Bytes stream_header(Properties properties, uint32_t dictionary_size, uint64_t unpacked_size);

// The size field of a stream that has a whole header.
uint64_t declared_size(const Bytes& stream);
