// The SoC's 16550, as the firmware set it up.
#include "console/uart.h"

#include <stddef.h>

namespace {

// The device takes whole-word accesses only.
struct UartRegisters {
  uint32_t transmit_holding;
  uint32_t unused[4];
  uint32_t line_status;
};
static_assert(offsetof(UartRegisters, line_status) == 0x14);

constexpr uintptr_t uart_address = 0xB8020000;  // uncached
constexpr uint32_t transmit_holding_empty = 0x20;

[[gnu::always_inline]] inline void wait_until_empty(const volatile UartRegisters& uart) {
  while (!(uart.line_status & transmit_holding_empty)) {
  }
}

}  // namespace

void uart_tx_byte(int32_t character) {
  auto& uart = *reinterpret_cast<volatile UartRegisters*>(uart_address);
  wait_until_empty(uart);
  uart.transmit_holding = character;
  wait_until_empty(uart);
}
