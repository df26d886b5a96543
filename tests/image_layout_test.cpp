// The bytes of the raw image and of the image file.
#include <gtest/gtest.h>

#include "startup/packer/elf_writer.h"
#include "startup/packer/payload.h"
#include "tests/support/linked_image.h"
#include "tests/support/samples.h"
#include "tests/support/shell.h"

namespace {

using namespace std::string_view_literals;

void append(Bytes& bytes, const auto& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

void append_words(Bytes& bytes, std::initializer_list<uint32_t> words) {
  for (const uint32_t word : words) {
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(word >> shift);
  }
}

void pad_to_word(Bytes& bytes) { bytes.resize((bytes.size() + 3) / 4 * 4); }

TEST(ImageLayout, TheRawImageIsCodeThenTextsThenPayload) {
  for (const size_t stream_size : {18, 19, 20, 21}) {
    const Bytes stream(stream_size, 0x5A);
    const Executable image = link_image(stream);
    const uint32_t code_size = image.symbols.at("texts_start") - image.address;

    Bytes expected;
    for (const std::string_view text :
         {"", "fatal error in lp_Print!", "\n\nBrisvel kernel loader for AR7XXX/AR9XXX\n",
          "Kernel format: LZMA\n", "Incorrect LZMA stream properties!\n", "\nSystem halted!\n",
          "Decompressing kernel... ", "done!\n", "failed, ", "data error!\n",
          "Starting kernel at %08x...\n\n"}) {
      append(expected, text);
      expected.push_back(0);
      pad_to_word(expected);
    }
    append(expected, stream);
    EXPECT_EQ(Bytes(image.segment.begin() + code_size, image.segment.end()), expected);
  }
}

TEST(ImageLayout, ThePayloadHeaderHasTheSettingsAndTheExactSize) {
  Bytes header = compress(sample_kernel(0x010203));
  header.resize(13);
  EXPECT_EQ(header, (Bytes{0x6D, 0, 0, 0x80, 0, 3, 2, 1, 0, 0, 0, 0, 0}));
}

TEST(ImageLayout, TheImageFileIsExactAndReadelfAcceptsIt) {
  constexpr uint32_t load = 0x80060000;
  for (const uint32_t length : {100, 101, 103}) {
    SCOPED_TRACE("a raw image of " + std::to_string(length));
    const Bytes raw = sample_kernel(length);
    const uint32_t tables = (0x1000 + length + 3) / 4 * 4;

    Bytes expected;
    append_words(expected, {0x7F454C46, 0x01020100, 0, 0, 2 << 16 | 8, 1, load, 52, tables + 212, 0,
                            52 << 16 | 32, 1 << 16 | 40, 5 << 16 | 4});
    append_words(expected, {1, 0x1000, load, load, length, length, 5, 0x1000});
    expected.resize(0x1000);
    append(expected, raw);
    pad_to_word(expected);
    append_words(expected, {0, 0, 0, 0});
    append_words(expected, {0, load, 0, 0x03000001});
    append_words(expected, {1, load, 0, 0x10000001});
    append_words(expected, {9, length, 0, 0x1000FFF1});
    append_words(expected, {0x21, load, 0, 0x10000001});
    append_words(expected, {0x3A, load + length, 0, 0x10000001});
    append(expected, "\0startup\0_binary_loader_bin_size\0"sv);
    append(expected, "_binary_loader_bin_start\0_binary_loader_bin_end\0"sv);
    append(expected, "\0.symtab\0.strtab\0.shstrtab\0.text\0"sv);
    pad_to_word(expected);
    append_words(expected, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    append_words(expected, {0x1B, 1, 6, load, 0x1000, length, 0, 0, 1, 0});
    append_words(expected, {0x01, 2, 0, 0, tables, 96, 3, 2, 4, 16});
    append_words(expected, {0x09, 3, 0, 0, tables + 96, 81, 0, 0, 1, 0});
    append_words(expected, {0x11, 3, 0, 0, tables + 177, 33, 0, 0, 1, 0});

    const Bytes file = wrap_as_elf(raw);
    EXPECT_EQ(file, expected);

    const std::string path = scratch_path("wrapped.elf");
    write_files({{path, file}});
    const CommandResult complaints = shell("readelf --all " + quoted_word(path) + " >/dev/null");
    EXPECT_EQ(complaints.status, 0);
    EXPECT_EQ(complaints.output, "");
  }
}

}  // namespace
