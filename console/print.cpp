/*
 * Prints a format string by alternating between a run of plain text, sent straight from the
 * format, and one conversion. lp_Print() has parse_conversion() read the flags and width, then
 * build_number() or build_text() fill a buffer on the stack, which console_write() sends. Lengths
 * are checked against that buffer's size before it is filled, and one that is too large never
 * returns.
 */
#include "console/print.h"

#include <stdint.h>

#include "console/format_number.h"
#include "console/line_writer.h"
#include "spin.h"
#include "texts.h"

namespace {

constexpr int32_t max_chunk = 256;

struct Conversion {
  bool left_adjust;
  char pad_char;
  int32_t width;
};

void stop_if_too_long(int32_t length) {
  if (length <= max_chunk) return;
  console_write(0, texts::print_fatal, sizeof texts::print_fatal - 1);
  spin_forever();
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Sets the one bit in which the cases differ: 'D' (0x44) becomes 'd' (0x64).
int lower_case(int letter) { return letter | ('a' - 'A'); }

[[gnu::always_inline]] inline bool skip(const char*& format, char c) {
  if (*format != c) return false;
  ++format;
  return true;
}

// Moves `format` from behind a '%' to the conversion character.
Conversion parse_conversion(const char*& format) {
  skip(format, 'l');
  const bool left_adjust = skip(format, '-');
  const char pad_char = *format == '0' ? '0' : ' ';  // read again below, where it adds nothing
  int32_t width = 0;
  for (; is_digit(*format); ++format) {
    // A width that is already too large stops growing, so it cannot wrap round to a small one.
    if (width <= max_chunk) width = width * 10 + (*format - '0');
  }
  if (skip(format, '.')) {
    while (is_digit(*format)) ++format;
  }
  return {left_adjust, pad_char, width};
}

// 0 if `type` converts no number.
uint32_t base_of(char type) {
  // 'B' is no conversion, unlike the capitals of the other letters.
  if (type == 'b') return 2;
  if (lower_case(type) == 'o') return 8;
  if (lower_case(type) == 'd' || lower_case(type) == 'u') return 10;
  if (lower_case(type) == 'x') return 16;
  return 0;
}

int32_t build_number(char* field, const Conversion& conversion, char type, uint32_t base,
                     uint32_t word) {
  // Negating the unsigned word is defined even for the lowest value: 0x80000000 stays as it is,
  // which is the right magnitude, 2147483648.
  const bool negative = lower_case(type) == 'd' && static_cast<int32_t>(word) < 0;
  return format_number(field, negative ? -word : word, base, negative, conversion.width,
                       conversion.left_adjust, conversion.pad_char, type == 'X');
}

// The word is the character itself for 'c', and the string's address for 's'.
int32_t build_text(char* field, const Conversion& conversion, char type, uint32_t word) {
  const char character = static_cast<char>(word);
  const char* text = &character;
  int32_t text_length = 1;
  if (type == 's') {
    text = reinterpret_cast<const char*>(word);
    for (text_length = 0; text[text_length] != '\0';) ++text_length;
  }

  const int32_t length = text_length < conversion.width ? conversion.width : text_length;
  // Must come before the first write to `field`, as a string may be of any length.
  stop_if_too_long(length);
  for (int32_t i = 0; i < length; ++i) field[i] = ' ';
  // Right-adjusts by skipping the fill: "abc" in a width of 5 starts at index 2.
  if (!conversion.left_adjust) field += length - text_length;
  for (int32_t i = 0; i < text_length; ++i) field[i] = text[i];
  return length;
}

}  // namespace

void lp_Print(const char* format, va_list args) {
  char field[max_chunk];
  for (;;) {
    const char* const run = format;
    while (*format != '\0' && *format != '%') ++format;
    stop_if_too_long(format - run);
    console_write(0, run, format - run);
    if (!skip(format, '%')) break;

    const Conversion conversion = parse_conversion(format);
    const char type = *format;
    // A '%' with nothing to convert ends the format. The next pass finds an empty run and leaves
    // the loop.
    if (type == '\0') continue;
    const char* chunk = field;
    int32_t length = 1;
    const uint32_t base = base_of(type);
    if (base != 0 || type == 'c' || type == 's') {
      // format_number() pads to the width without knowing the buffer's size, so the width is
      // checked here.
      stop_if_too_long(conversion.width);
      const uint32_t word = va_arg(args, uint32_t);
      length = base != 0 ? build_number(field, conversion, type, base, word)
                         : build_text(field, conversion, type, word);
    } else {
      // Sent from the format itself and without taking an argument, so "%%" prints one '%'.
      chunk = format;
    }
    console_write(0, chunk, length);
    ++format;
  }
  console_write(0, texts::empty, sizeof texts::empty);
}

void console_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  lp_Print(format, args);
  va_end(args);
}
