/*
 * Feeds text to the blocking UART byte by byte; NULs within longer texts are sent too.
 */
#include "console/line_writer.h"

#include "console/uart.h"

void console_write(uint32_t /*context*/, const char* text, int32_t length) {
  if (length == 1 && *text == '\0') return;
  for (; length > 0; --length, ++text) {
    uart_tx_byte(static_cast<int8_t>(*text));
    if (*text == '\n') uart_tx_byte('\r');
  }
}
