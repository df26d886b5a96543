#pragma once

#include <stdint.h>

// Sends `length` bytes, and a CR after each LF. A text that is a single NUL sends nothing.
// `context` is never read.
extern "C" void console_write(uint32_t context, const char* text, int32_t length);
