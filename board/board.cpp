/*
 * Runs a MIPS program in the emulator while checking its fetches, stores and UART accesses against
 * a model of the hardware. The constructor lends the emulator the bytes of ram_ and installs
 * callbacks, load() places a segment and sets pc, and run() starts the emulator, which then calls
 * back into step(), store() and the UART. Those share current_, the instruction that step()
 * decoded last. A run ends through finish(), which records the outcome and asks the emulator to
 * stop.
 */
#include "board/board.h"

#include <endian.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "startup/packer/elf_reader.h"
#include "startup/packer/report.h"

namespace {

constexpr uint32_t page_size = 0x1000;
constexpr uint64_t max_ram_size = 256 << 20;  // the SoC's devices lie above
// Drops the top three address bits, which select the cached or uncached window: 0xB8020000 becomes
// 0x18020000.
constexpr uint32_t physical_mask = 0x1FFFFFFF;
// Not zero, so a program that counts on cleared RAM does not find it.
constexpr uint8_t power_on_byte = 0xA5;

void check(uc_err error) {
  if (error != UC_ERR_OK) throw std::runtime_error(std::string("emulator: ") + uc_strerror(error));
}

Board& board_of(void* context) { return *static_cast<Board*>(context); }

}  // namespace

// The size is capped first and then rounded up to whole pages, as the emulator maps nothing
// smaller: 0x1001 becomes 0x2000.
Board::Board(uint64_t ram_size)
    : ram_((std::min(ram_size, max_ram_size) + page_size - 1) & -page_size, power_on_byte),
      caches_(ram_.size()) {
  uc_engine* cpu = nullptr;
  check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &cpu));
  // Owned before the next check can throw, so the engine is closed even if the constructor fails.
  cpu_.reset(cpu);
  check(uc_ctl_set_cpu_model(cpu, UC_CPU_MIPS32_24KC));
  // The emulator works directly on these bytes, so ram_ must keep its size and place for as long
  // as cpu_ lives.
  check(uc_mem_map_ptr(cpu, 0, ram_.size(), UC_PROT_ALL, ram_.data()));
  connect_hooks();
}

// An exception must not pass through the emulator's C code, so it ends the run as a fault. The
// emulator may go on for an instruction after being told to stop.
void Board::guarded(auto action) {
  // The first outcome stands: a callback that comes after it changes neither the counters nor the
  // caches.
  if (outcome_) return;
  try {
    action();
  } catch (const std::runtime_error& error) {
    finish(Outcome::fault, std::string("fault: ") + error.what());
  }
}

void Board::connect_hooks() {
  const uc_cb_hookcode_t on_code = [](uc_engine*, uint64_t address, uint32_t, void* context) {
    Board& board = board_of(context);
    board.guarded([&] { board.step(address); });
  };
  const uc_cb_hookmem_t on_store = [](uc_engine*, uc_mem_type, uint64_t address, int, int64_t,
                                      void* context) {
    Board& board = board_of(context);
    board.guarded([&] { board.store(address); });
  };
  // The UART gets the address as the code formed it, so it can refuse a cached one.
  const uc_cb_mmio_read_t on_uart_read = [](uc_engine*, uint64_t, unsigned size, void* context) {
    Board& board = board_of(context);
    uint64_t word = 0;
    board.guarded([&] { word = board.uart.read(board.effective_address(board.current_), size); });
    return word;
  };
  const uc_cb_mmio_write_t on_uart_write = [](uc_engine*, uint64_t, unsigned size, uint64_t word,
                                              void* context) {
    Board& board = board_of(context);
    board.guarded([&] { board.uart.write(board.effective_address(board.current_), size, word); });
  };

  uc_hook hook;  // a range that begins above its end stands for every address
  check(uc_hook_add(cpu_.get(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_code), this, 1, 0));
  check(uc_hook_add(cpu_.get(), &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(on_store), this,
                    1, 0));
  check(uc_mmio_map(cpu_.get(), Uart::address & physical_mask, page_size, on_uart_read, this,
                    on_uart_write, this));
}

void Board::load(const Bytes& image_file, BootArgs args, std::optional<uint32_t> address) {
  const Executable image = read_elf(image_file);
  const uint32_t start = address.value_or(image.address);
  // memory() throws before a byte is copied if the segment does not fit. The copy bypasses the
  // store hook, so it makes no cache line dirty.
  std::ranges::copy(image.segment, memory(start, image.segment.size()).begin());
  kernel_entry_ = image.entry;
  // Keeps the entry's distance from the segment's start: with entry 0x80060010 and address
  // 0x80060000, loading at 0x80100000 gives 0x80100010.
  pc = start + (image.entry - image.address);
  set_arguments(args);
}

Outcome Board::run(uint64_t limit, std::optional<uint32_t> breakpoint) {
  // `instructions` adds up over all runs, so the limit is measured from here.
  first_instruction_ = instructions;
  limit_ = limit;
  breakpoint_ = breakpoint;
  // Without this, guarded() would ignore every callback of a second run.
  outcome_.reset();
  constexpr uint64_t never = 1;  // no instruction has an odd address
  const uc_err error = uc_emu_start(cpu_.get(), pc, never, 0, 0);
  // No callback ended the run, so the emulator gave up by itself.
  if (!outcome_) finish(Outcome::fault, std::string("fault: ") + uc_strerror(error));
  return *outcome_;
}

void Board::step(uint32_t address) {
  // Set before anything can throw, so that a fault's report names this instruction.
  pc = address;
  const uint32_t offset = ram_offset(address, sizeof current_.word);
  if (!caches_.coherent(offset)) {
    throw std::runtime_error("fetch from a line that was not written back and then invalidated");
  }
  uint32_t word;
  std::memcpy(&word, &ram_[offset], sizeof word);
  current_ = {address, be32toh(word)};

  const uint64_t executed = instructions - first_instruction_;
  // The first instruction is exempt, so a run may begin at the kernel's entry, be it to start an
  // image loaded there or to go on into the kernel. A breakpoint has no such exemption: a run that
  // begins on it ends at once.
  if (executed > 0 && pc == kernel_entry_) return finish(Outcome::kernel_entered, "kernel entered");
  if (pc == breakpoint_) return finish(Outcome::breakpoint, "breakpoint");
  if (current_.branches_to_itself()) return finish(Outcome::halted, "halted");
  if (executed == limit_) return finish(Outcome::instruction_limit, "instruction limit reached");

  ++instructions;
  if (observer) observer(current_);
  if (current_.is_cache()) operate_cache();
  if (current_.adjusts_stack()) {
    // The stack pointer is both source and target here, so the effective address is its new value:
    // 0x81801000 with an immediate of -32 gives 0x81800FE0.
    lowest_stack_pointer = std::min(lowest_stack_pointer, effective_address(current_));
  }
}

void Board::store(uint32_t address) {
  // Unsigned subtraction wraps for addresses below the UART, so one comparison tests both ends of
  // the page.
  const bool is_uart = address - Uart::address < page_size;
  if (!is_uart) caches_.store(ram_offset(address));
}

void Board::operate_cache() {
  constexpr uint32_t hit_invalidate_i = 0x10;
  constexpr uint32_t hit_writeback_inv_d = 0x15;
  const uint32_t offset = ram_offset(effective_address(current_));
  if (current_.rt() == hit_writeback_inv_d) return caches_.write_back(offset);
  if (current_.rt() == hit_invalidate_i) return caches_.invalidate(offset);
  throw std::runtime_error("unknown cache operation " + hex(current_.rt()));
}

void Board::finish(Outcome outcome, const std::string& what) {
  outcome_ = outcome;
  report_ = what + " (pc " + hex(pc) + ")";
  uc_emu_stop(cpu_.get());
}

uint32_t Board::reg(int id) const {
  uint64_t value = 0;
  check(uc_reg_read(cpu_.get(), id, &value));
  return value;
}

void Board::set_reg(int id, uint32_t value) { check(uc_reg_write(cpu_.get(), id, &value)); }

BootArgs Board::arguments() const {
  return {reg(UC_MIPS_REG_A0), reg(UC_MIPS_REG_A1), reg(UC_MIPS_REG_A2), reg(UC_MIPS_REG_A3)};
}

void Board::set_arguments(BootArgs args) {
  // Relies on the emulator numbering a0 to a3 consecutively.
  int id = UC_MIPS_REG_A0;
  for (const uint32_t word : {args.a0, args.a1, args.a2, args.a3}) set_reg(id++, word);
}

uint32_t Board::effective_address(Instruction instruction) const {
  return reg(UC_MIPS_REG_0 + static_cast<int>(instruction.rs())) + instruction.immediate();
}

std::span<uint8_t> Board::memory(uint32_t address, size_t size) {
  return {ram_.data() + ram_offset(address, size), size};
}

bool Board::coherent(uint32_t address, size_t size) const {
  const uint32_t first = ram_offset(address, size);
  for (uint32_t offset = first; offset < first + size; ++offset) {
    if (!caches_.coherent(offset)) return false;
  }
  return true;
}

uint32_t Board::ram_offset(uint32_t address, size_t size) const {
  // An address below ram_start wraps to a huge offset, so the check below refuses it too. The
  // uncached alias 0xA0000000 gives 0x20000000, which is beyond the largest RAM.
  const uint32_t offset = address - ram_start;
  if (offset + size > ram_.size()) throw std::runtime_error("no cached RAM at " + hex(address));
  return offset;
}
