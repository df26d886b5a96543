// The console's routines, called in the linked image.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <variant>

#include "image_layout.h"
#include "tests/support/linked_image.h"

namespace {

using namespace std::string_literals;

// A text is passed as its address.
using Argument = std::variant<int64_t, std::string>;

struct Console : LoadedBoard {
  static constexpr uint32_t stack = 0x80100000;
  static constexpr uint32_t texts = 0x80200000;

  Console() : LoadedBoard(Bytes(1), ImageLayout::link_address) {}

  std::string text(uint32_t address, size_t size) {
    const Bytes content = bytes(address, size);
    return {content.begin(), content.end()};
  }

  // Returns false if the routine halted.
  bool call(const std::string& routine, const std::vector<Argument>& arguments) {
    uint32_t next_text = texts;
    for (int i = 0; const Argument& argument : arguments) {
      uint32_t value = next_text;
      if (const auto* content = std::get_if<std::string>(&argument)) {
        std::ranges::copy(*content + '\0', memory(next_text, content->size() + 1).begin());
        next_text += content->size() + 1;
      } else {
        value = std::get<int64_t>(argument);
      }
      if (i < 4) {
        set_reg(UC_MIPS_REG_A0 + i, value);
      } else {
        for (uint8_t& byte : memory(stack + 4 * i, 4)) byte = value = std::rotl(value, 8);
      }
      ++i;
    }
    set_reg(UC_MIPS_REG_SP, stack);
    set_reg(UC_MIPS_REG_RA, symbol("startup"));
    pc = symbol(routine);
    const Outcome outcome = run(100'000, symbol("startup"));
    EXPECT_TRUE(outcome == Outcome::breakpoint || outcome == Outcome::halted) << report();
    return outcome == Outcome::breakpoint;
  }
};

TEST(Console, TheLineWriterWaitsAroundEachWordAndAddsCr) {
  const struct {
    Argument text;
    int32_t length;
    std::vector<uint32_t> words;
  } cases[] = {
      {"a\nb-", 3, {'a', '\n', '\r', 'b'}},
      {"\r\n\n", 3, {'\r', '\n', '\r', '\n', '\r'}},
      {"\x7F\x80\x8A", 3, {0x7F, 0xFFFFFF80, 0xFFFFFF8A}},
      {"\0a"s, 2, {0, 'a'}},
      {"\0a"s, 1, {}},
      {"a", 1, {'a'}},
      {0, 0, {}},
      {0, INT32_MIN, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    Console console;
    EXPECT_TRUE(console.call("console_write", {0xBAD, c.text, c.length}));
    EXPECT_EQ(console.uart.words, c.words);
    EXPECT_TRUE(std::regex_match(console.uart.accesses, std::regex("(b*rWb*r)*")))
        << console.uart.accesses;
  }
}

TEST(Console, TheNumberFormatterWritesItsFieldAndNoMore) {
  const struct {
    int64_t value, base, negative, width, left_adjust, pad_char, upper_case;
    std::string field;
  } cases[] = {
      {0, 10, 0, 0, 0, ' ', 0, "0"},        {0, 10, 1, 0, 0, ' ', 0, "-0"},
      {123, 10, 0, -5, 0, ' ', 0, "123"},   {123, 10, 0, 2, 1, ' ', 0, "123"},
      {123, 10, 0, 6, 0, '0', 0, "000123"}, {5, 10, 2, 4, 0, '0', 0, "-005"},
      {42, 10, 1, 3, 0, '0', 0, "-42"},     {42, 10, 1, 6, 0, '*', 0, "***-42"},
      {5, 10, 1, 4, 0x100, '0', 0, "-5  "}, {0xFFFFFFFF, 2, 0, 0, 0, ' ', 0, std::string(32, '1')},
      {0x9AF, 16, 0, 0, 0, ' ', 0, "9af"},  {0x9AF, 16, 0, 0, 0, ' ', 0x100, "9AF"},
      {35, 36, 0, 0, 0, ' ', 0, "z"},       {0xFFFFFFFD, 0xFFFFFFFF, 0, 0, 0, ' ', 0, "T"},
  };
  Console console;
  for (const auto& c : cases) {
    const std::string fence(40, '#');
    EXPECT_TRUE(console.call("format_number", {fence, c.value, c.base, c.negative, c.width,
                                               c.left_adjust, c.pad_char, c.upper_case}));
    EXPECT_EQ(console.text(Console::texts, fence.size()), c.field + fence.substr(c.field.size()));
    EXPECT_EQ(console.reg(UC_MIPS_REG_V0), c.field.size()) << c.field;
  }
}

// Each case lists the chunks that reach the line writer, with '|' between them.
TEST(Console, ThePrintEngineHandsOnRunsAndFields) {
  const std::string end = "|\0"s;
  const std::string fatal = "fatal error in lp_Print!";
  const std::string longest(256, 'a');
  const struct {
    std::vector<Argument> arguments;
    std::string chunks;
  } cases[] = {
      {{""}, end},
      {{"at %08x...\xFF\n", 0x60000}, "at |00060000|...\xFF\n" + end},
      {{"%d %D %u %U", -1, 0x80000000, -1, 7}, "|-1| |-2147483648| |4294967295| |7|" + end},
      {{"%b %o %O %x %X", 5, 8, -1, 0xABC, 0xABC}, "|101| |10| |37777777777| |abc| |ABC|" + end},
      {{"%5d,%05d,%-05d,%2d,%d", -5, -5, -5, 123, 0}, "|   -5|,|-0005|,|-5   |,|123|,|0|" + end},
      {{"%l-3d,%l04x,%005d", 3, 0xA, 3}, "|3  |,|000a|,|00003|" + end},
      {{"%.3d,%3.d,%.2s", 3, 3, "abc"}, "|3|,|  3|,|abc|" + end},
      {{"%c,%03c,%-3c,%2c", 0x141, 'b', 'c', 0}, "|A|,|  b|,|c  |,| \0|"s + end},
      {{"%05s,%-5s,%2s,%s", "abc", "abc", "abc", ""}, "|  abc|,|abc  |,|abc|,||" + end},
      {{"%%,%257%,%B,%C,%S,%i,%\xE4,%x", 1}, "|%|,|%|,|B|,|C|,|S|,|i|,|\xE4|,|1|" + end},
      {{"%5ld,%ll,%0-5d,%--,%*d,%..d"}, "|l|d,|l|,|-|5d,|-|,|*|d,|.|d" + end},
      {{"tail%", "never read"}, "tail|" + end},
      {{"tail%l-05.5", "never read"}, "tail|" + end},
      {{longest + "%s", longest}, longest + "|" + longest + "|" + end},
      {{"%256d", 5}, "|" + std::string(255, ' ') + "5|" + end},
      {{"%d" + longest + "a", 5}, "|5|" + fatal},
      {{"[%s]", longest + "a"}, "[|" + fatal},
      {{"[%257d]", 5}, "[|" + fatal},
      {{"[%257c]", 'a'}, "[|" + fatal},
      {{"[%257s]", "a"}, "[|" + fatal},
      {{"[%2560d]", 5}, "[|" + fatal},
      {{"[%2147483648d]", 5}, "[|" + fatal},
      {{"[%4294967301s]", "a"}, "[|" + fatal},
  };
  Console console;
  std::string chunks;
  console.observer = [&, line_writer = console.symbol("console_write")](Instruction now) {
    if (now.address != line_writer) return;
    const BootArgs words = console.arguments();
    EXPECT_EQ(words.a0, 0);
    chunks += "|" + console.text(words.a1, words.a2);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::get<std::string>(c.arguments[0]));
    chunks.clear();
    EXPECT_EQ(console.call("console_printf", c.arguments), !c.chunks.ends_with(fatal));
    EXPECT_EQ(chunks, "|" + c.chunks);
  }
}

}  // namespace
