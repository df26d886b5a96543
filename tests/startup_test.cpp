// From the image's first instruction to the first of unpack_and_boot.
#include <gtest/gtest.h>

#include <algorithm>

#include "startup/packer/payload.h"
#include "startup/packer/report.h"
#include "tests/support/linked_image.h"
#include "tests/support/samples.h"

namespace {

using Trace = std::vector<std::string>;

constexpr uint32_t link_address = 0x81800000;

TEST(Startup, SetsUpCoprocessor0InOrderAndNothingTouchesItLater) {
  constexpr uint32_t mfc0 = 0x200, mtc0 = 0x204, ehb = 0xC0, nop = 0;
  const struct {
    uint32_t status, config, new_status, new_config;
  } cases[] = {
      {0x00400004, 0x80000002, 0x10400000, 0x80000003},
      {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFE0, 0xFFFFFFFB},
  };
  for (const auto& c : cases) {
    LoadedBoard board(compress(sample_kernel(100)));
    Trace trace;
    Instruction previous{};
    board.observer = [&](Instruction now) {
      const auto rt = [](Instruction i) { return UC_MIPS_REG_0 + static_cast<int>(i.rt()); };
      const auto cop0_register = [](Instruction i) { return i.word >> 11 & 31; };
      // What a read returned is replaced with what the firmware is to have left.
      if (previous.word >> 21 == mfc0) {
        board.set_reg(rt(previous), cop0_register(previous) == 12 ? c.status : c.config);
      }
      std::string name = std::to_string(cop0_register(now));
      if (const uint32_t select = now.word & 7) name += " select " + std::to_string(select);
      if (now.word >> 21 == mfc0) trace.push_back("read " + name);
      if (now.word >> 21 == mtc0) trace.push_back(name + " = " + hex(board.reg(rt(now))));
      if (previous.word >> 21 == mtc0 && now.word == ehb) trace.emplace_back("ehb");
      if (previous.word >> 21 == mtc0 && now.word == nop) trace.emplace_back("nop");
      previous = now;
    };
    ASSERT_EQ(board.run(boot_limit(0)), Outcome::kernel_entered) << board.report();
    EXPECT_EQ(trace, (Trace{"18 = 0x00000000", "19 = 0x00000000", "13 = 0x00000000",  //
                            "read 12", "12 = " + hex(c.new_status), "ehb",            //
                            "read 16", "16 = " + hex(c.new_config), "nop",            //
                            "9 = 0x00000000", "11 = 0x00000000", "ehb"}));
  }
}

TEST(Startup, BringsTheImageToItsLinkAddressAndChangesNothingElse) {
  constexpr uint32_t sync = 0x0F;
  constexpr uint32_t ram_size = 32 << 20;
  for (const uint32_t entry : {0x80060000u, 0x81A01234u, link_address}) {
    SCOPED_TRACE("entered at " + hex(entry));
    LoadedBoard board(compress(sample_kernel(1000)), entry);
    const uint32_t length = board.image.segment.size();
    const uint32_t vars_start = link_address + (length + 31) / 32 * 32;

    Bytes expected_ram = board.bytes(Board::ram_start, ram_size);
    const auto at = [&](uint32_t address) { return &expected_ram[address - Board::ram_start]; };
    Trace expected_trace;
    if (entry != link_address) {
      std::copy_n(at(entry), vars_start - link_address, at(link_address));
      for (uint32_t line = link_address; line < vars_start; line += 32) {
        expected_trace.push_back("cache 21 " + hex(line));
        expected_trace.push_back("cache 16 " + hex(line));
      }
      expected_trace.emplace_back("sync");
    }
    std::fill_n(at(vars_start), 32, 0);

    Trace trace;
    board.observer = [&](Instruction now) {
      if (now.address - entry >= length) trace.push_back("strayed to " + hex(now.address));
      if (now.word == sync) trace.emplace_back("sync");
      if (now.is_cache()) {
        trace.push_back("cache " + std::to_string(now.rt()) + " " +
                        hex(board.effective_address(now)));
      }
    };
    ASSERT_EQ(board.run(boot_limit(0), board.symbol("unpack_and_boot")), Outcome::breakpoint)
        << board.report();
    EXPECT_EQ(trace, expected_trace);
    const auto wrong =
        std::ranges::mismatch(expected_ram, board.memory(Board::ram_start, ram_size));
    EXPECT_EQ(wrong.in1 - expected_ram.begin(), ram_size) << "the first wrong byte of RAM";
    EXPECT_EQ(board.reg(UC_MIPS_REG_SP), vars_start + 32 + 8192 - 16);
    EXPECT_EQ(board.arguments(), firmware_args);
  }
}

}  // namespace
