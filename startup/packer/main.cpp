// The build's host tool. It runs twice: `pack` before the link, and `wrap` after it.
#include <filesystem>
#include <iostream>
#include <stdexcept>

#include "startup/packer/elf_reader.h"
#include "startup/packer/elf_writer.h"
#include "startup/packer/files.h"
#include "startup/packer/image_limits.h"
#include "startup/packer/payload.h"
#include "startup/packer/report.h"

namespace {

void pack(const std::string& kernel, const std::string& payload) {
  checked_kernel_size(kernel);
  write_files({{payload, compress(read_file(kernel))}});
}

void wrap(const std::string& kernel, const std::string& linked_path, uint64_t ram_size,
          const std::string& bin, const std::string& elf) {
  const uint32_t kernel_size = checked_kernel_size(kernel);
  for (const std::string& result : {bin, elf}) {
    if (std::error_code absent; std::filesystem::equivalent(kernel, result, absent)) {
      throw std::runtime_error("the kernel '" + kernel + "' is a file that this build writes; " +
                               "set KERNEL to the kernel itself, or O to another folder");
    }
  }
  const Executable linked = read_elf(read_file(linked_path));
  const Footprint footprint = check_image(linked, kernel_size, ram_size);
  write_files({{bin, linked.segment}, {elf, wrap_as_elf(linked.segment)}});

  std::cout << "kernel " << with_commas(kernel_size) << " bytes, payload "
            << with_commas(footprint.payload_size) << ", image "
            << with_commas(linked.segment.size()) << "\nneeds " << with_commas(footprint.ram_needed)
            << " of the board's " << with_commas(ram_size) << " bytes of RAM\n";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return report_errors([&] {
    if (args.size() == 3 && args[0] == "pack") return pack(args[1], args[2]);
    if (args.size() == 6 && args[0] == "wrap") {
      return wrap(args[1], args[2], parse_ram_size(args[3]), args[4], args[5]);
    }
    throw std::runtime_error("usage: packer pack KERNEL PAYLOAD | wrap KERNEL LINKED RAM BIN ELF");
  });
}
