// Formatted output. A conversion is  %[l][-][0][width][.precision]character,  in that order only:
//
//   b  binary    o O  octal        u U  unsigned    d D  signed
//   x X  hex     c    character    s    string      any other character stands for itself
//
// `l` and the precision have no effect, and `0` pads numbers only. A field or a run of plain text
// above 256 bytes prints a fatal message and stops the machine.
#pragma once

#include <stdarg.h>

extern "C" void console_printf(const char* format, ...);

// What vprintf is to printf. Nothing wider than 32 bits can be printed.
extern "C" void lp_Print(const char* format, va_list args);
