/*
 * Judges a finished run by its outcome, the bytes in memory, the caches and the argument
 * registers, in that order, and words the first failure.
 */
#include "board/hand_off.h"

#include <algorithm>

#include "startup/packer/report.h"

std::string hand_off_error(Board& board, Outcome outcome, const Bytes& kernel) {
  if (outcome != Outcome::kernel_entered) return "the kernel was not entered: " + board.report();

  // After kernel_entered, pc is the entry address, where the kernel must begin.
  const auto wrong = std::ranges::mismatch(kernel, board.memory(board.pc, kernel.size())).in1;
  if (wrong != kernel.end()) {
    return "memory differs from the kernel at byte " + with_commas(wrong - kernel.begin());
  }
  if (!board.coherent(board.pc, kernel.size())) {
    return "some of the kernel was not written back and then invalidated";
  }
  if (board.arguments() != firmware_args) return "the kernel did not get the firmware's four words";
  return "";
}
