// `CONSTANT name = value;` is a definition in C++, in assembly and in a linker script alike.
#pragma once

#ifdef __cplusplus
#include <stdint.h>
#define CONSTANT inline constexpr uint32_t
#else
#define CONSTANT
#endif
