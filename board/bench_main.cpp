// Boots an image on the board and prints what the loader cost. All figures are exact counts.
#include <iomanip>
#include <iostream>
#include <stdexcept>

#include "board/hand_off.h"
#include "startup/packer/elf_reader.h"
#include "startup/packer/image_limits.h"
#include "startup/packer/report.h"

namespace {

// A boot that fails the check throws before anything is printed, so the figures describe only a
// kernel that arrived intact. The board runs `image_file`; `linked` is consulted for its symbols
// alone.
void bench(const Bytes& image_file, const Bytes& kernel, uint64_t ram_size,
           const Executable& linked) {
  Board board(ram_size);
  board.load(image_file, firmware_args);
  const std::string error = hand_off_error(board, board.run(boot_limit(kernel.size())), kernel);
  if (!error.empty()) throw std::runtime_error(error);

  const auto& at = linked.symbols;
  // The ratio is per byte of the unpacked kernel: 5,000,000 instructions for 1,000,000 bytes print
  // as 5.00. The symbols are fetched with at(), so one that is absent throws instead of counting
  // as 0.
  std::cout << std::fixed << std::setprecision(2) << "instructions  "
            << static_cast<double>(board.instructions) / static_cast<double>(kernel.size())
            << " per unpacked byte (" << with_commas(board.instructions) << " in all)\n"
            << "code          " << with_commas(at.at("texts_start") - at.at("startup"))
            << " bytes\n"
            << "stack         " << with_commas(at.at("stack_top") - board.lowest_stack_pointer)
            << " bytes\n"
            << "payload       " << with_commas(at.at("payload_end") - at.at("payload_start"))
            << " bytes\n";
}

}  // namespace

int main(int argc, char** argv) {
  return report_errors([&] {
    if (argc != 5) throw std::runtime_error("usage: bench ELF KERNEL RAM LINKED");
    // The count of 5 includes the program's name.
    bench(read_file(argv[1]), read_file(argv[2]), parse_ram_size(argv[3]),
          read_elf(read_file(argv[4])));
  });
}
