#pragma once

// Ends in a branch to itself. Without the empty asm, C++ may assume that the loop ends.
[[noreturn, gnu::always_inline]] inline void spin_forever() {
  for (;;) asm volatile("");
}
