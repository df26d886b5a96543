// An emulated board: a 24Kc (Unicorn), its caches, RAM, a UART and the boot firmware.
//
// It states the hardware's facts itself instead of sharing the loader's constants, so that a wrong
// one in the loader shows.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "board/caches.h"
#include "board/instruction.h"
#include "board/uart.h"
#include "boot_args.h"
#include "startup/packer/files.h"

enum class Outcome { kernel_entered, halted, fault, instruction_limit, breakpoint };

class Board {
 public:
  static constexpr uint32_t ram_start = 0x80000000;

  explicit Board(uint64_t ram_size);
  Board(const Board&) = delete;  // the emulator holds a pointer to it

  // The firmware: loads the image file's segment, to `address` if one is given, and makes ready to
  // enter it. Coming to the file's own entry point afterwards counts as entering the kernel.
  void load(const Bytes& image_file, BootArgs args, std::optional<uint32_t> address = {});

  // Runs from pc for at most `limit` instructions. It may be called again after a breakpoint and
  // after the kernel was entered.
  Outcome run(uint64_t limit, std::optional<uint32_t> breakpoint = {});

  // The latest run's outcome, in words.
  const std::string& report() const { return report_; }

  uint32_t reg(int id) const;  // UC_MIPS_REG_...
  void set_reg(int id, uint32_t value);
  BootArgs arguments() const;
  void set_arguments(BootArgs args);
  uint32_t effective_address(Instruction instruction) const;

  std::span<uint8_t> memory(uint32_t address, size_t size);
  bool coherent(uint32_t address, size_t size) const;

  uint32_t pc = 0;
  Uart uart;
  uint64_t instructions = 0;  // includes the annulled delay slots of branch-likely instructions
  uint32_t lowest_stack_pointer = UINT32_MAX;
  std::function<void(Instruction)> observer;  // sees each instruction before it runs

 private:
  void connect_hooks();
  void guarded(auto action);
  void step(uint32_t address);
  void store(uint32_t address);
  void operate_cache();
  void finish(Outcome outcome, const std::string& what);
  uint32_t ram_offset(uint32_t address, size_t size = 1) const;

  Bytes ram_;
  Caches caches_;
  std::unique_ptr<uc_engine, uc_err (*)(uc_engine*)> cpu_{nullptr, uc_close};
  std::optional<uint32_t> kernel_entry_;

  // Of the current run.
  uint64_t first_instruction_ = 0;
  uint64_t limit_ = 0;
  std::optional<uint32_t> breakpoint_;
  Instruction current_{};
  std::optional<Outcome> outcome_;
  std::string report_;
};
