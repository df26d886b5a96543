// The decoder's machine code, on streams from liblzma and on hand-made ones.
#include <gtest/gtest.h>

#include "image_layout.h"
#include "tests/support/linked_image.h"
#include "tests/support/samples.h"

namespace {

Bytes bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Checks the outcome, the output, and that the bytes behind the output are as they were.
void expect_boot(const Bytes& stream, Outcome outcome, const Bytes& output) {
  LoadedBoard board(stream);
  Bytes expected = board.bytes(ImageLayout::load_address, output.size() + 300);
  std::ranges::copy(output, expected.begin());
  EXPECT_EQ(board.run(boot_limit(output.size())), outcome) << board.report();
  EXPECT_EQ(board.bytes(ImageLayout::load_address, expected.size()), expected);
}

TEST(Decoder, UnpacksWhatLiblzmaPacks) {
  const Bytes kernel = sample_kernel(100'000);
  for (const Properties p : {Properties{1, 2, 2}, {3, 0, 2}, {0, 0, 0}, {4, 0, 4}, {0, 4, 1}}) {
    for (const bool end_marker : {false, true}) {
      SCOPED_TRACE(testing::Message() << "lc " << p.lc << ", lp " << p.lp << ", pb " << p.pb
                                      << ", end marker " << end_marker);
      expect_boot(liblzma_stream(kernel, p, end_marker), Outcome::kernel_entered, kernel);
    }
  }
}

TEST(Decoder, UnpacksEveryPropertiesByte) {
  std::mt19937 random(1);
  for (uint32_t byte = 0; byte <= 224; ++byte) {
    SCOPED_TRACE("properties " + std::to_string(byte));
    const StreamWriter writer = random_items({byte % 9, byte / 9 % 5, byte / 45}, 8000, random);
    expect_boot(writer.stream(), Outcome::kernel_entered, writer.output());
  }
}

// The build sizes RAM by the same formula, so one cell more could lie beyond it.
TEST(Decoder, FillsExactlyItsWorkspace) {
  for (const Properties p : {Properties{0, 0, 4}, {8, 4, 0}}) {
    LoadedBoard board(StreamWriter(p).stream());
    const uint32_t start = board.symbol("stack_top");
    const uint32_t end = start + 4 * (1846 + (768 << (p.lc + p.lp)));
    ASSERT_EQ(board.run(boot_limit(0)), Outcome::kernel_entered) << board.report();
    uint32_t cell = start;
    while (board.word(cell) == 1024) cell += 4;
    EXPECT_EQ(cell, end);
  }
}

TEST(Decoder, KeepsToTheEdgesOfItsOutput) {
  const auto abc = [] { return StreamWriter().literals("abc"); };
  constexpr Outcome entered = Outcome::kernel_entered, halted = Outcome::halted;
  const struct {
    const char* name;
    Bytes stream;
    Outcome outcome;
    std::string output;
  } cases[] = {
      {"a distance to the first byte", abc().match(3, 4).stream(), entered, "abcabca"},
      {"a distance one further", abc().match(4, 4).stream(7), halted, "abc"},
      {"the largest distance", abc().match(UINT32_MAX, 4).stream(7), halted, "abc"},
      {"the longest match", abc().match(1, 273).stream(), entered, "ab" + std::string(274, 'c')},
      {"reps start at 1", abc().rep(3, 2).rep(3, 2).rep(3, 2).stream(), entered, "abccccccc"},
      {"a match first", StreamWriter().match(1, 2).stream(2), halted, ""},
      {"a rep first", StreamWriter().rep(0, 2).stream(2), halted, ""},
      {"a short rep first", StreamWriter().short_rep().stream(1), halted, ""},
      {"an end marker first", StreamWriter().end_marker().stream(9), entered, ""},
      {"an early end marker", abc().end_marker().literals("d").stream(9), entered, "abc"},
      {"a match cut to one byte", abc().match(3, 100).stream(4), entered, "abca"},
      {"a match cut to two", abc().match(3, 100).stream(5), entered, "abcab"},
      {"a bad item behind the size", abc().match(9, 2).stream(3), entered, "abc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_boot(c.stream, c.outcome, bytes_of(c.output));
  }
}

TEST(Decoder, NeedsOneMoreByteExactlyWhenTheRangeEndsLow) {
  for (const bool end_marker : {false, true}) {
    for (const bool low : {false, true}) {
      SCOPED_TRACE(testing::Message() << "end marker " << end_marker << ", low range " << low);
      StreamWriter items, writer;
      do {
        writer = items.literal(items.output().size());
        if (end_marker) writer.end_marker();
      } while (writer.has_spare_byte() != low);

      Bytes stream = writer.stream(writer.output().size() + end_marker);
      expect_boot(stream, Outcome::kernel_entered, writer.output());
      if (!low) continue;
      stream.pop_back();
      expect_boot(stream, Outcome::halted, writer.output());
    }
  }
}

TEST(Decoder, ReadsNoMatchByteOnceTheInputHasRunOut) {
  // The stream ends behind a copy, without the byte that the next item's first bit needs.
  StreamWriter writer;
  do {
    writer.literal('a').match(1, 2);
  } while (!writer.has_spare_byte());
  const uint32_t size = writer.output().size();
  Bytes stream = writer.stream(size + 1);
  stream.pop_back();

  constexpr uint32_t lb = 0x20, lbu = 0x24;
  LoadedBoard board(stream);
  std::vector<uint32_t> reads;
  board.observer = [&](Instruction now) {
    if (now.opcode() != lb && now.opcode() != lbu) return;
    const uint32_t position = board.effective_address(now) - ImageLayout::load_address;
    if (position < size) reads.push_back(position);
  };
  EXPECT_EQ(board.run(boot_limit(size)), Outcome::halted) << board.report();
  ASSERT_FALSE(reads.empty());
  EXPECT_EQ(reads.back(), size - 2) << "the last read is not that of the copy";
}

TEST(Decoder, AStreamCutAnywhereLeavesOnlyWholeItems) {
  StreamWriter writer;
  std::map<size_t, Bytes> output_by_length{{0, {}}};
  const auto note = [&](const StreamWriter&) {
    output_by_length[writer.stream().size() - writer.has_spare_byte()] = writer.output();
  };
  for (uint32_t i = 0; i < 4; ++i) {
    note(writer.literal('a' + i));
    note(writer.match(1 + 50 * i, 60));
    note(writer.literal('A' + i));
    note(writer.rep(i, 2 + 4 * i));
    note(writer.short_rep());
  }
  for (Bytes stream = writer.stream(); stream.size() > sizeof(StreamHeader);) {
    stream.pop_back();
    SCOPED_TRACE("cut to " + std::to_string(stream.size()));
    expect_boot(stream, Outcome::halted,
                std::prev(output_by_length.upper_bound(stream.size()))->second);
  }
}

}  // namespace
