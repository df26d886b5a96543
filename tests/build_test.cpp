// `make image` and `make boot` as a user runs them, and the limits that the build keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "image_layout.h"
#include "startup/packer/elf_writer.h"
#include "startup/packer/image_limits.h"
#include "startup/packer/payload.h"
#include "startup/packer/report.h"
#include "tests/support/linked_image.h"
#include "tests/support/samples.h"
#include "tests/support/shell.h"

namespace {

namespace fs = std::filesystem;

using ImageLayout::kernel_room;

std::string out(const std::string& name = "") { return scratch_path("out") + name; }

// Settings of the make that runs the tests must not reach this one.
CommandResult make(const std::string& arguments, const std::string& before = "") {
  return shell("unset MAKEFLAGS MAKELEVEL KERNEL RAM_SIZE V; " + before +
               " make -j8 O=" + quoted_word(out()) + " " + arguments);
}

// Returns the setting that names the new file.
std::string kernel_file(const std::string& name, const Bytes& content) {
  write_files({{scratch_path(name), content}});
  return "KERNEL=" + quoted_word(scratch_path(name));
}

void expect_image_of(const Bytes& kernel) {
  const Bytes raw = link_image(compress(kernel)).segment;
  EXPECT_TRUE(read_file(out("/loader.bin")) == raw) << "loader.bin is not that kernel's";
  EXPECT_TRUE(read_file(out("/loader.elf")) == wrap_as_elf(raw)) << "loader.elf is not";
}

// The workspace of lc 1 and lp 2 has 7,990 cells.
uint32_t ram_needed(const Bytes& kernel) {
  return link_image(compress(kernel)).symbols.at("stack_top") - Board::ram_start + 4 * 7990;
}

TEST(Build, EachKernelGetsItsOwnImageWhateverItsNameOrAge) {
  uint32_t seed = 0;
  for (const std::string name : {"vmlinux.bin", "vmlinux.bin", "a b'c\"d;exit 1;#%:`false`\\",
                                 "$(error make read it)$HOME", "two\nlines"}) {
    SCOPED_TRACE(name);
    const Bytes kernel = sample_kernel(3000, ++seed);
    const std::string setting = kernel_file(name, kernel);
    fs::last_write_time(scratch_path(name),
                        fs::file_time_type::clock::now() - std::chrono::hours(seed));
    const CommandResult result = make("image " + setting);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_TRUE(std::regex_search(result.output, std::regex("kernel 3,000 bytes")))
        << result.output;
    expect_image_of(kernel);
  }
}

TEST(Build, TakesTheSmallestKernelTheLargestAndOneThatPackingGrows) {
  Bytes noise(1 << 20);
  std::ranges::generate(noise, std::mt19937(1));
  for (const Bytes& kernel : {Bytes(1), Bytes(kernel_room), noise}) {
    SCOPED_TRACE("a kernel of " + std::to_string(kernel.size()));
    const CommandResult result = make("image " + kernel_file("extreme", kernel));
    ASSERT_EQ(result.status, 0) << result.output;
    expect_image_of(kernel);
  }
}

TEST(Build, AChangedHeaderCountsHoweverTheFolderIsSpelt) {
  const std::string image = "image " + kernel_file("any", sample_kernel(100));
  ASSERT_EQ(make(image).status, 0);
  const CommandResult result =
      make(image + " --assume-new=console/uart.h O=" + quoted_word(out("/")));
  EXPECT_TRUE(std::regex_search(result.output, std::regex("CC .*uart.cpp"))) << result.output;
}

TEST(Build, RefusesAFolderThatMakeOrTheShellWouldMisread) {
  for (const std::string folder : {"", "a b", "a;b", "~/out"}) {
    const CommandResult result = make("help O=" + quoted_word(folder));
    EXPECT_NE(result.status, 0) << folder;
    EXPECT_TRUE(std::regex_search(result.output, std::regex("O is '" + folder + "', but")))
        << result.output;
  }
}

TEST(Build, ARefusalIsOneLineAndKeepsTheLastGoodImage) {
  const Bytes good = sample_kernel(100);
  const std::string fitting = "RAM_SIZE=" + std::to_string(ram_needed(good));
  ASSERT_EQ(make("image " + kernel_file("good", good) + " " + fitting).status, 0);

  const Bytes next = sample_kernel(2000);
  const std::string kernel = kernel_file("next", next);
  const std::string huge = kernel_file("huge", {});
  fs::resize_file(scratch_path("huge"), kernel_room + 1);
  const struct {
    std::string arguments, message, before = "";
  } cases[] = {
      {"", "no kernel is given"},
      {"KERNEL=absent", "'absent'.*No such file"},
      {"KERNEL=tests", "'tests'.*directory"},
      {"KERNEL=/sys/bus/cpu/uevent", "cannot read .*uevent"},  // not even root may read it
      {kernel_file("empty", {}), "is 0 bytes.*at least 1"},
      {"KERNEL=" + quoted_word(out("/loader.bin")), "a file that this build writes"},
      {huge, "24,772,609 bytes.*24,772,608"},
      {kernel + " RAM_SIZE=" + std::to_string(ram_needed(next) - 1),
       with_commas(ram_needed(next)) + ".*" + with_commas(ram_needed(next) - 1)},
      {kernel + " RAM_SIZE=24M", "RAM_SIZE is 25,165,824"},
      {kernel + " RAM_SIZE=24576K", "RAM_SIZE is 25,165,824"},
      {kernel + " RAM_SIZE=32MB", "RAM_SIZE is '32MB'"},
      {kernel + " RAM_SIZE=-32M", "RAM_SIZE is '-32M'"},
      {kernel + " RAM_SIZE=", "RAM_SIZE is ''"},
      {kernel + " CROSS_COMPILE=absent-", "compiler absent-g"},
      {kernel, "loader.elf.*No space",
       "ln -s /dev/full " + quoted_word(out("/loader.elf.tmp")) + ";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const CommandResult result = make("-s image " + c.arguments, c.before);
    EXPECT_NE(result.status, 0);
    const std::regex steps_then_one_line("(  .*\n)*error: .*" + c.message + ".*; .*\n(make.*\n)+");
    EXPECT_TRUE(std::regex_match(result.output, steps_then_one_line)) << result.output;
    expect_image_of(good);
  }
}

TEST(Build, AKilledBuildLeavesNothingThatMisleadsTheNextBuild) {
  const Bytes first = sample_kernel(100), second = sample_kernel(200);
  ASSERT_EQ(make("image " + kernel_file("first", first)).status, 0);

  // An assembler that begins its output, and then takes make and all its jobs down with it.
  std::ofstream(scratch_path("as")) << "#!/bin/sh\n"
                                       "while [ $1 != -o ]; do shift; done\n"
                                       "echo half an object >$2; kill -KILL 0\n";
  fs::permissions(scratch_path("as"), fs::perms::owner_all);
  const std::string with_it = "COMPILER_PATH=" + quoted_word(scratch_path("")) + " setsid -w";

  const std::string kernel = kernel_file("second", second);
  EXPECT_NE(make("image --assume-new=console/uart.cpp " + kernel, with_it).status, 0);
  expect_image_of(first);
  EXPECT_EQ(make("image " + kernel).status, 0);
  expect_image_of(second);
}

// The packer makes no such stream, or only of a kernel that takes long to pack.
TEST(Build, RefusesAStreamThatTheLoaderWouldTakeOnTrust) {
  const auto stream = [](uint8_t properties, uint64_t declared, size_t length) {
    Bytes bytes = with_declared_size(Bytes(length), declared);
    bytes[0] = properties;
    return bytes;
  };
  const size_t longest = kernel_room - (link_image(Bytes(1)).segment.size() - 1);
  const struct {
    Bytes stream;
    std::string message;
  } cases[] = {
      {stream(224, 7, 18), "accepted"},
      {stream(225, 7, 18), "properties byte is 225.*224"},
      {stream(0, 7, 17), "is 17 bytes.*18"},
      {stream(0, 8, 18), "size field says 8 .*7"},
      {stream(0, 7 + (1ull << 32), 18), "size field says 4,294,967,303"},
      {stream(0, 7, longest), "accepted"},
      {stream(0, 7, longest + 1), "24,772,640 bytes.*24,772,608"},
  };
  for (const auto& c : cases) {
    std::string verdict = "accepted";
    try {
      check_image(link_image(c.stream), 7, 64 << 20);
    } catch (const std::runtime_error& error) {
      verdict = error.what();
    }
    EXPECT_TRUE(std::regex_search(verdict, std::regex(c.message))) << c.message << ": " << verdict;
  }
}

TEST(Build, BootShowsTheDemoKernelOrStopsAtTheUsersOwn) {
  const struct {
    std::string arguments, shown;
  } cases[] = {
      {"", "80060000[^]*demo kernel.*00000002 80001000 80002000 b007b007"},
      {kernel_file("own", sample_kernel(100)), "80060000[^]*first instruction"},
  };
  for (const auto& c : cases) {
    const CommandResult result = make("boot " + c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(std::regex_search(result.output, std::regex(c.shown))) << result.output;
  }
}

TEST(Build, BootFailsIfMemoryDiffersFromTheKernel) {
  ASSERT_EQ(make("boot " + kernel_file("own", sample_kernel(100))).status, 0);
  kernel_file("own", sample_kernel(100, 2));
  const CommandResult result =
      shell(quoted_word(out("/loader.work/boot")) + " " + quoted_word(out("/loader.elf")) + " " +
            quoted_word(scratch_path("own")) + " 32M");
  EXPECT_NE(result.status, 0);
  EXPECT_TRUE(std::regex_search(result.output, std::regex("error: memory differs")))
      << result.output;
}

}  // namespace
