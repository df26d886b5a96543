#pragma once

#include <stdint.h>

// Sends the word's low 8 bits. Waits for the UART before and after, without a time-out.
extern "C" void uart_tx_byte(int32_t character);
