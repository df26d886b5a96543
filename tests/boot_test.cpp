// Whole boots: what the serial line shows, and what the kernel finds.
#include <gtest/gtest.h>

#include "image_layout.h"
#include "startup/packer/payload.h"
#include "tests/support/linked_image.h"
#include "tests/support/samples.h"

namespace {

using ImageLayout::kernel_room;
using ImageLayout::link_address;
using ImageLayout::load_address;

constexpr const char* banner =
    "\n\r\n\rBrisvel kernel loader for AR7XXX/AR9XXX\n\rKernel format: LZMA\n\r";

Bytes with_byte(Bytes stream, size_t index, uint8_t byte) {
  stream[index] = byte;
  return stream;
}

bool maintains_kernel_room(const Board& board, Instruction now) {
  return now.is_cache() && board.effective_address(now) < link_address;
}

TEST(Boot, HandsOverToTheKernel) {
  const struct {
    uint32_t size, cache_lines;
  } cases[] = {{0, 0}, {1, 1}, {32, 1}, {33, 2}, {5000, 157}};
  for (const auto& c : cases) {
    SCOPED_TRACE("a kernel of " + std::to_string(c.size));
    const Bytes kernel = sample_kernel(c.size);
    LoadedBoard board(compress(kernel));
    const std::string unpacked = std::string(banner) + "Decompressing kernel... done!\n\r";
    std::vector<std::string> shown_at_cache_operations;
    board.observer = [&](Instruction now) {
      if (maintains_kernel_room(board, now)) shown_at_cache_operations.push_back(board.uart.output);
    };
    EXPECT_EQ(hand_off_error(board, board.run(boot_limit(c.size)), kernel), "");
    EXPECT_EQ(board.uart.output, unpacked + "Starting kernel at 80060000...\n\r\n\r");
    EXPECT_EQ(shown_at_cache_operations, std::vector(size_t{2} * c.cache_lines, unpacked));
    EXPECT_EQ(board.reg(UC_MIPS_REG_SP), board.symbol("stack_top") - 16);
    EXPECT_LT(board.symbol("stack_top") - board.lowest_stack_pointer, 512);
  }
}

TEST(Boot, SaysWhyItHaltsAndHasWrittenNothing) {
  const Bytes good = compress(sample_kernel(100));
  const std::string bad_properties = "Incorrect LZMA stream properties!";
  const std::string data_error = "Decompressing kernel... failed, data error!";
  const struct {
    const char* name;
    Bytes stream;
    std::string message;
  } cases[] = {
      {"properties 225", with_byte(good, 0, 225), bad_properties},
      {"properties 255", with_byte(good, 0, 255), bad_properties},
      {"a header alone", Bytes(good.begin(), good.begin() + 13), data_error},
      {"four coded bytes for size 0", Bytes(17), data_error},
      {"a size above the kernel room", with_declared_size(good, kernel_room + 1), data_error},
      {"the right size but for bit 31", with_declared_size(good, 100 | 1u << 31), data_error},
      {"a size of all ones", with_declared_size(good, UINT64_MAX), data_error},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedBoard board(c.stream);
    const Bytes before = board.bytes(load_address, 1000);
    uint32_t cache_operations = 0;
    board.observer = [&](Instruction now) {
      cache_operations += maintains_kernel_room(board, now);
    };
    EXPECT_EQ(board.run(boot_limit(0)), Outcome::halted) << board.report();
    EXPECT_EQ(board.uart.output, banner + c.message + "\n\r\n\rSystem halted!\n\r");
    EXPECT_EQ(board.bytes(load_address, 1000), before);
    EXPECT_EQ(cache_operations, 0);
  }
}

TEST(Boot, IgnoresTheDictionarySizeTheSizesHighHalfAndTheFirstCodedByte) {
  const Bytes kernel = sample_kernel(5000);
  Bytes stream = compress(kernel);
  for (const size_t index : {1, 2, 3, 4}) stream[index] = 0;
  for (const size_t index : {9, 10, 11, 12, 13}) stream[index] = 0xFF;
  LoadedBoard board(stream);
  EXPECT_EQ(hand_off_error(board, board.run(boot_limit(kernel.size())), kernel), "");
}

TEST(Boot, AKernelMayFillItsRoomExactly) {
  // The far end repeats the start, from further back than an image's own dictionary reaches.
  const Bytes ends = sample_kernel(1000);
  Bytes kernel = ends;
  kernel.resize(kernel_room - ends.size());
  kernel.insert(kernel.end(), ends.begin(), ends.end());
  LoadedBoard board(liblzma_stream(kernel, {.lc = 1, .lp = 2, .pb = 2}, false));
  EXPECT_EQ(hand_off_error(board, board.run(boot_limit(kernel.size())), kernel), "");
  EXPECT_TRUE(board.bytes(link_address, board.image.segment.size()) == board.image.segment);
}

}  // namespace
