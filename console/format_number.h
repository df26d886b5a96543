#pragma once

#include <stdint.h>

// Writes `value` in `base` (2 or more) as a field of at least `width` bytes, with no NUL behind
// it, and returns the field's length. `buf` must hold `width` bytes, and never fewer than the
// digits and the sign. A flag is set by any value but 0.
extern "C" int32_t format_number(char* buf, uint32_t value, uint32_t base, int32_t negative,
                                 int32_t width, int32_t left_adjust, char pad_char,
                                 int32_t upper_case);
