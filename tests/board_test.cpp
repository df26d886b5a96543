// The other tests lean on the board's checks, so each is shown to fire.
#include <gtest/gtest.h>

#include "startup/packer/elf_writer.h"
#include "startup/packer/payload.h"
#include "tests/support/linked_image.h"

namespace {

constexpr uint32_t at_image = 0x3C088006;                              // lui t0, 0x8006
constexpr uint32_t at_uart = 0x3C08B802;                               // lui t0, 0xb802
constexpr uint32_t at_cached_uart = 0x3C089802;                        // lui t0, 0x9802
constexpr uint32_t at_no_ram = 0x3C088800;                             // lui t0, 0x8800
constexpr uint32_t lw = 0x8D090000, lb = 0x81090000, sw = 0xAD000000;  // add an offset from t0
constexpr uint32_t write_back = 0xBD150000, invalidate = 0xBD100000;   // likewise
constexpr uint32_t branch_back = 0x1000FFFE, halt = 0x1000FFFF, trap = 0x0000000D;

// The words, then no-ops into the next cache line, and there a halt.
Bytes program(std::vector<uint32_t> words) {
  words.resize(12);
  words[10] = halt;
  Bytes bytes;
  for (const uint32_t word : words) {
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(word >> shift);
  }
  return bytes;
}

TEST(Board, ReportsWhatAProgramDoesWrong) {
  const struct {
    std::vector<uint32_t> program;
    const char* report;
  } cases[] = {
      {{at_image, sw + 32, write_back + 32, invalidate + 32}, "halted"},
      {{at_image, sw + 32, write_back + 32}, "fault: fetch from a line"},
      {{at_image, sw + 32, invalidate + 32}, "fault: fetch from a line"},
      {{at_image, sw + 32, invalidate + 32, write_back + 32}, "fault: fetch from a line"},
      {{at_uart, lw + 0x14, sw}, "fault: UART written before it read as ready"},
      {{at_uart, lb + 0x14}, "fault: stray UART read"},
      {{at_uart, sw + 0x0C}, "fault: stray UART write"},
      {{at_cached_uart, lw + 0x14}, "fault: stray UART read"},
      {{at_no_ram, lw}, "fault"},
      {{trap}, "fault"},
      {{0, 0, branch_back}, "instruction limit"},
  };
  for (const auto& c : cases) {
    Board board(1 << 20);
    board.load(wrap_as_elf(program(c.program)), firmware_args);
    board.run(1000);
    EXPECT_TRUE(board.report().starts_with(c.report))
        << "case " << &c - cases << ": " << board.report();
  }
}

TEST(Board, NoticesAWrongHandOff) {
  const Bytes kernel = program({at_image, sw + 16});  // stores a no-op over a no-op
  LoadedBoard board(compress(kernel));
  const Outcome outcome = board.run(boot_limit(kernel.size()));
  EXPECT_EQ(hand_off_error(board, outcome, kernel), "");
  EXPECT_NE(hand_off_error(board, Outcome::halted, kernel), "");

  Bytes other = kernel;
  other.back() ^= 1;
  EXPECT_EQ(hand_off_error(board, outcome, other), "memory differs from the kernel at byte 47");

  board.set_reg(UC_MIPS_REG_A3, 0);
  EXPECT_EQ(hand_off_error(board, outcome, kernel),
            "the kernel did not get the firmware's four words");

  const uint32_t entry = board.pc;
  board.run(100);
  board.pc = entry;
  EXPECT_EQ(hand_off_error(board, outcome, kernel),
            "some of the kernel was not written back and then invalidated");
}

}  // namespace
