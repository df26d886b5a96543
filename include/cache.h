// Cache maintenance: makes bytes that were stored as data safe to fetch as instructions.
#pragma once

#include "constant.h"

CONSTANT cache_line_size = 32;
CONSTANT Hit_Invalidate_I = 0x10;
CONSTANT Hit_Writeback_Inv_D = 0x15;

#ifdef __cplusplus
inline void sync_cache_range(uint32_t start, uint32_t size) {
  if (size == 0) return;
  for (uint32_t line = start & -cache_line_size; line < start + size; line += cache_line_size) {
    // Write back first: an instruction line refills from memory, not from the data cache.
    asm volatile("cache %1, 0(%0)\n\tcache %2, 0(%0)"
                 :
                 : "r"(line), "i"(Hit_Writeback_Inv_D), "i"(Hit_Invalidate_I)
                 : "memory");
  }
}
#endif
