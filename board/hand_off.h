// A whole boot on the board, and what makes it a good one.
#pragma once

#include "board/board.h"

// Four words that no slip in the loader would reproduce.
inline constexpr BootArgs firmware_args{0x00000002, 0x80001000, 0x80002000, 0xB007B007};

// Far more instructions than a boot takes: LZMA needs under 300 for its worst byte.
constexpr uint64_t boot_limit(uint64_t kernel_size) { return 100'000'000 + 1000 * kernel_size; }

// What is wrong with the boot that ended in `outcome`. Empty if the kernel was entered with
// firmware_args, and with exactly `kernel` in memory and fit to be fetched.
std::string hand_off_error(Board& board, Outcome outcome, const Bytes& kernel);
