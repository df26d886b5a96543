// Written record by record, since what ld or objcopy make of a raw file varies with their version.
#include "startup/packer/elf_writer.h"

#include <elf.h>
#include <endian.h>

#include <cstring>
#include <string>

#include "image_layout.h"

namespace {

using ImageLayout::load_address;

// Serves as the segment's alignment and its file offset. Offset and load address must agree modulo
// the alignment, and both are multiples of 0x1000.
constexpr uint32_t page_size = 0x1000;

// The values are indices into the section table, and symbols and headers refer to sections by
// them. Entry 0 is the empty one that ELF requires.
enum Section : uint16_t { no_section, text, symtab, strtab, shstrtab, section_count };

// Begins with a NUL, so offset 0 stands for no name. The first name added, "startup", gets offset
// 1, and the next gets 9.
struct StringTable {
  std::string bytes{'\0'};

  uint32_t add(const std::string& name) {
    const uint32_t offset = bytes.size();
    bytes += name + '\0';
    return offset;
  }
};

// The fields differ in width, so each is converted by itself; make_big_endian() would scramble the
// narrow ones.
Elf32_Sym symbol(uint32_t name, uint32_t value, uint8_t info, uint16_t section) {
  return {htobe32(name), htobe32(value), 0, info, 0, htobe16(section)};
}

// Returns where the data went.
uint32_t append(Bytes& file, const void* data, size_t size, size_t alignment) {
  // Rounds the end of the file up to the alignment: 0x1235 becomes 0x1238 for 4.
  const size_t offset = (file.size() + alignment - 1) / alignment * alignment;
  file.resize(offset + size);
  std::memcpy(&file[offset], data, size);
  return offset;
}

// For the records that consist of 32-bit words only.
template <typename Record>
void make_big_endian(Record& record) {
  // Also takes a whole array: five section headers of 40 bytes are 50 words.
  uint32_t words[sizeof record / 4];
  std::memcpy(words, &record, sizeof record);
  for (uint32_t& word : words) word = htobe32(word);
  std::memcpy(&record, words, sizeof record);
}

Elf32_Ehdr file_header(uint32_t section_table) {
  return {
      .e_ident = {ELFMAG0, ELFMAG1, ELFMAG2, ELFMAG3, ELFCLASS32, ELFDATA2MSB, EV_CURRENT},
      .e_type = htobe16(ET_EXEC),
      .e_machine = htobe16(EM_MIPS),
      .e_version = htobe32(EV_CURRENT),
      .e_entry = htobe32(load_address),
      .e_phoff = htobe32(sizeof(Elf32_Ehdr)),
      .e_shoff = htobe32(section_table),
      .e_flags = 0,
      .e_ehsize = htobe16(sizeof(Elf32_Ehdr)),
      .e_phentsize = htobe16(sizeof(Elf32_Phdr)),
      .e_phnum = htobe16(1),
      .e_shentsize = htobe16(sizeof(Elf32_Shdr)),
      .e_shnum = htobe16(section_count),
      .e_shstrndx = htobe16(shstrtab),
  };
}

Elf32_Phdr program_header(uint32_t length) {
  // Filled in host order and converted in one go below.
  Elf32_Phdr segment{
      .p_type = PT_LOAD,
      .p_offset = page_size,
      .p_vaddr = load_address,
      .p_paddr = load_address,
      .p_filesz = length,
      .p_memsz = length,
      .p_flags = PF_R | PF_X,
      .p_align = page_size,
  };
  make_big_endian(segment);
  return segment;
}

}  // namespace

Bytes wrap_as_elf(const Bytes& raw_image) {
  const uint32_t length = raw_image.size();

  StringTable names;
  constexpr uint8_t global = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);
  // ELF wants local symbols ahead of global ones and the index of the first global in sh_info. The
  // empty symbol and the section's symbol are local, so another local one must go before "startup"
  // and raise this.
  constexpr uint32_t first_global = 2;
  const Elf32_Sym symbols[] = {
      {},
      symbol(0, load_address, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), text),
      symbol(names.add("startup"), load_address, global, text),
      symbol(names.add("_binary_loader_bin_size"), length, global, SHN_ABS),
      symbol(names.add("_binary_loader_bin_start"), load_address, global, text),
      symbol(names.add("_binary_loader_bin_end"), load_address + length, global, text),
  };

  Elf32_Shdr sections[section_count]{};
  StringTable section_names;
  sections[symtab].sh_name = section_names.add(".symtab");
  sections[strtab].sh_name = section_names.add(".strtab");
  sections[shstrtab].sh_name = section_names.add(".shstrtab");
  sections[text].sh_name = section_names.add(".text");
  sections[text].sh_flags = SHF_ALLOC | SHF_EXECINSTR;
  sections[text].sh_addr = load_address;
  sections[symtab].sh_link = strtab;
  sections[symtab].sh_info = first_global;
  sections[symtab].sh_entsize = sizeof(Elf32_Sym);

  // With a full page reserved, the image lands at exactly 0x1000, the offset that program_header()
  // states.
  Bytes file(page_size);  // the two headers go here last
  const auto place = [&](Section index, uint32_t type, const auto& content, uint32_t alignment) {
    Elf32_Shdr& section = sections[index];
    section.sh_type = type;
    // Counts elements times their size, so it suits bytes, characters and symbols alike: six
    // symbols of 16 bytes make 96.
    section.sh_size = std::size(content) * sizeof content[0];
    section.sh_addralign = alignment;
    section.sh_offset = append(file, std::data(content), section.sh_size, alignment);
  };
  // Both string tables must be complete by now, because place() copies them as they are.
  place(text, SHT_PROGBITS, raw_image, 1);
  place(symtab, SHT_SYMTAB, symbols, 4);
  place(strtab, SHT_STRTAB, names.bytes, 1);
  place(shstrtab, SHT_STRTAB, section_names.bytes, 1);

  // Only after the last place(), which reads sizes back in host order, and before the table is
  // copied into the file.
  make_big_endian(sections);
  const Elf32_Ehdr header = file_header(append(file, sections, sizeof sections, 4));
  const Elf32_Phdr segment = program_header(length);
  // The headers take 52 and 32 bytes, well within the reserved page, and the second directly
  // follows the first, as e_phoff says. The file header had to wait for the section table's
  // offset.
  std::memcpy(&file[0], &header, sizeof header);
  std::memcpy(&file[sizeof header], &segment, sizeof segment);
  return file;
}
