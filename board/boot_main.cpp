// Boots an image on the board and shows its serial output.
#include <iostream>
#include <stdexcept>
#include <utility>

#include "board/hand_off.h"
#include "startup/packer/image_limits.h"
#include "startup/packer/report.h"

namespace {

// Empties the buffer as it prints, so the next call shows only what was sent since.
void show_output(Board& board) { std::cout << std::exchange(board.uart.output, "") << std::flush; }

void boot(const Bytes& image_file, const Bytes& kernel, uint64_t ram_size, bool is_demo) {
  Board board(ram_size);
  board.load(image_file, firmware_args);
  const Outcome outcome = board.run(boot_limit(kernel.size()));
  // Comes before the check, so a failed boot still shows how far it got.
  show_output(board);
  const std::string error = hand_off_error(board, outcome, kernel);
  if (!error.empty()) throw std::runtime_error(error);

  if (is_demo) {
    // Goes on from the kernel's first instruction, where the first run stopped. The limit is
    // 100,000,000 instructions, and the demo has to reach a branch to itself within it.
    const Outcome end = board.run(boot_limit(0));
    show_output(board);
    if (end != Outcome::halted) throw std::runtime_error("demo kernel: " + board.report());
  } else {
    std::cout
        << "board: stopped at the kernel's first instruction, as there is only RAM and a UART\n";
  }
  std::cout << "board: kernel entered, its " << with_commas(kernel.size())
            << " bytes and the four words intact\n";
}

}  // namespace

int main(int argc, char** argv) {
  return report_errors([&] {
    // An unknown fourth operand leaves this false and so ends in the usage message.
    const bool is_demo = argc == 5 && std::string(argv[4]) == "--demo";
    if (argc != 4 && !is_demo) throw std::runtime_error("usage: boot ELF KERNEL RAM [--demo]");
    boot(read_file(argv[1]), read_file(argv[2]), parse_ram_size(argv[3]), is_demo);
  });
}
