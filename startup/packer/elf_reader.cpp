/*
 * Turns an ELF file into its entry point, its one segment and a map of its symbols. The file
 * header leads to the program header and the section table, and a symbol table leads to its names.
 * Records keep the file's big-endian order until a field is used. The reads go through slice(), so
 * a file that is cut short throws.
 */
#include "startup/packer/elf_reader.h"

#include <elf.h>
#include <endian.h>

#include <cstring>
#include <stdexcept>

namespace {

Bytes slice(const Bytes& file, size_t offset, size_t size) {
  if (offset + size > file.size()) throw std::runtime_error("the ELF file is cut short");
  return {file.data() + offset, file.data() + offset + size};
}

// Entry `index` of the table at a big-endian offset.
template <typename Record>
Record record(const Bytes& file, Elf32_Off table, size_t index) {
  // Copied out, since the file need not align its records for the host.
  Record result;
  const Bytes bytes = slice(file, be32toh(table) + index * sizeof result, sizeof result);
  std::memcpy(&result, bytes.data(), sizeof result);
  return result;
}

}  // namespace

Executable read_elf(const Bytes& file) {
  const auto header = record<Elf32_Ehdr>(file, 0, 0);
  const auto segment = record<Elf32_Phdr>(file, header.e_phoff, 0);
  if (be16toh(header.e_machine) != EM_MIPS || be16toh(header.e_phnum) != 1 ||
      be32toh(segment.p_type) != PT_LOAD) {
    throw std::runtime_error("the ELF file is not big-endian MIPS with one loadable segment");
  }
  Executable executable{
      .entry = be32toh(header.e_entry),
      .address = be32toh(segment.p_paddr),
      .segment = slice(file, be32toh(segment.p_offset), be32toh(segment.p_filesz)),
      .symbols = {},
  };

  for (size_t i = 0; i < be16toh(header.e_shnum); ++i) {
    const auto table = record<Elf32_Shdr>(file, header.e_shoff, i);
    if (be32toh(table.sh_type) != SHT_SYMTAB) continue;
    // A symbol table's sh_link is the index of the section with its names.
    const auto strings = record<Elf32_Shdr>(file, header.e_shoff, be32toh(table.sh_link));
    const Bytes bytes = slice(file, be32toh(strings.sh_offset), be32toh(strings.sh_size));
    const std::string names(bytes.begin(), bytes.end());
    for (size_t j = 0; j < be32toh(table.sh_size) / sizeof(Elf32_Sym); ++j) {
      const auto symbol = record<Elf32_Sym>(file, table.sh_offset, j);
      // The address of a name's first character serves as a C string that runs to the next NUL. An
      // offset beyond the table throws, and a repeated name keeps its last value.
      executable.symbols[&names.at(be32toh(symbol.st_name))] = be32toh(symbol.st_value);
    }
  }
  return executable;
}
