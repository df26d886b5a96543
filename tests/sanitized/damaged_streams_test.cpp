// The decoder's source on the host, where the sanitizers watch every access that it makes.
//
// The random numbers run on from one repetition to the next, so GTEST_REPEAT=N gives N times as
// many different streams.
#include <gtest/gtest.h>
#include <lzma.h>
#include <unistd.h>

#include <algorithm>

#include "startup/packer/payload.h"
#include "tests/support/samples.h"
#include "unpack/decoding_loop.h"

// The leak checker needs ptrace and /proc, which a container or chroot may lack, and the decoder
// allocates nothing. ASAN_OPTIONS would not do: it is read through /proc too.
// NOLINTNEXTLINE(bugprone-reserved-identifier): the sanitizer looks for this name
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

constexpr uint8_t unwritten = 0xA5;

struct Unpacked {
  bool accepted;
  Bytes output;
};

// Input, output and workspace are three heap blocks of exactly their size.
Unpacked by_loader(const Bytes& stream) {
  const Properties properties = split_properties(stream[0]);
  const Bytes input(stream.begin() + sizeof(StreamHeader), stream.end());
  Bytes output(declared_size(stream), unwritten);
  std::vector<Cell> cells(workspace_cells(properties));
  alarm(60);  // kills the test if the decoder does not end
  const DecodeResult result = decode_stream(properties, input.data(), input.size(), output.data(),
                                            output.size(), cells.data());
  alarm(0);
  return {result == DecodeResult::success, output};
}

// The output is what liblzma had written when it stopped.
Unpacked by_liblzma(const Bytes& stream) {
  Bytes output(declared_size(stream) + 1);
  lzma_stream decoder{};
  EXPECT_EQ(lzma_alone_decoder(&decoder, UINT64_MAX), LZMA_OK);
  decoder.next_in = stream.data();
  decoder.avail_in = stream.size();
  decoder.next_out = output.data();
  decoder.avail_out = output.size();
  const bool accepted = lzma_code(&decoder, LZMA_FINISH) == LZMA_STREAM_END;
  output.resize(decoder.total_out);
  lzma_end(&decoder);
  return {accepted, output};
}

// A large one takes long to fill, so few streams get one.
bool has_small_workspace(Properties properties) { return properties.lc + properties.lp <= 6; }

size_t random_coded_index(const Bytes& stream, std::mt19937& random) {
  return sizeof(StreamHeader) + random() % (stream.size() - sizeof(StreamHeader));
}

Bytes damage(Bytes stream, std::mt19937& random) {
  const auto place = stream.begin() + static_cast<ptrdiff_t>(random_coded_index(stream, random));
  switch (random() % 8) {
    case 0:
      do {
        stream[0] = random() % (max_properties_byte + 1);
      } while (!has_small_workspace(split_properties(stream[0])));
      return stream;
    case 1:
      return with_declared_size(stream, random() % (2 * declared_size(stream) + 1));
    case 2:
      stream.insert(place, random());
      return stream;
    case 3:
      stream.erase(place);
      return stream;
    case 4:  // erased or zeroed flash
      std::fill(place, stream.end(), random() % 2 ? 0xFF : 0);
      return stream;
    case 5:
      std::generate(place, stream.end(), std::ref(random));
      return stream;
    default:
      *place ^= 1 << random() % 8;
      return stream;
  }
}

void expect_agreement(const Bytes& stream) {
  const Unpacked ours = by_loader(stream), theirs = by_liblzma(stream);
  EXPECT_TRUE(ours.accepted || !theirs.accepted);
  EXPECT_TRUE(std::equal(theirs.output.begin(), theirs.output.end(), ours.output.begin()));
}

void expect_data_error_and_no_wrong_byte(const Bytes& stream, const Bytes& kernel) {
  const Unpacked ours = by_loader(stream);
  EXPECT_FALSE(ours.accepted);
  const auto rest = std::ranges::mismatch(ours.output, kernel).in1;
  EXPECT_EQ(std::count(rest, ours.output.end(), unwritten), ours.output.end() - rest);
}

TEST(DamagedStreams, DoNoHarm) {
  static std::mt19937 random(1);
  for (uint32_t byte = 0; byte <= max_properties_byte && !HasFailure(); ++byte) {
    SCOPED_TRACE("properties " + std::to_string(byte));
    const Properties properties = split_properties(byte);
    const StreamWriter writer = random_items(properties, 1 + random() % 4000, random);
    const Bytes& kernel = writer.output();
    Bytes whole = writer.stream(), marked = StreamWriter(writer).end_marker().stream();
    if (properties.lc + properties.lp <= LZMA_LCLP_MAX) {
      ASSERT_TRUE(by_liblzma(whole).accepted);
      whole = liblzma_stream(kernel, properties, false);
      marked = liblzma_stream(kernel, properties, true);
    }
    for (const Bytes& stream : {whole, marked}) {
      const Unpacked ours = by_loader(stream);
      EXPECT_TRUE(ours.accepted && ours.output == kernel);
    }

    const uint32_t rounds = has_small_workspace(properties) ? 20 : 1;
    for (uint32_t round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      expect_agreement(damage(whole, random));
      expect_agreement(damage(damage(marked, random), random));
      Bytes cut = whole;
      cut.pop_back();
      if (round > 0) cut.resize(random_coded_index(cut, random));
      expect_data_error_and_no_wrong_byte(cut, kernel);
    }
  }
}

}  // namespace
