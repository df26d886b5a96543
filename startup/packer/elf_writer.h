#pragma once

#include "startup/packer/files.h"

// The image file: an ELF executable whose one segment puts the raw image at load_address.
Bytes wrap_as_elf(const Bytes& raw_image);
