#include "console/format_number.h"

int32_t format_number(char* buf, uint32_t value, uint32_t base, int32_t negative, int32_t width,
                      int32_t left_adjust, char pad_char, int32_t upper_case) {
  // Division yields the last digit first, so the field is built backwards and then reversed.
  char* end = buf;
  do {
    const uint32_t digit = value % base;
    uint32_t character = '0' + digit;
    if (digit > 9) character += (upper_case ? 'A' : 'a') - ('9' + 1);
    *end++ = static_cast<char>(character);
    value /= base;
  } while (value != 0);
  if (negative) *end++ = '-';

  char* last = end - 1;  // of the bytes to reverse
  if (left_adjust) pad_char = ' ';
  while (end - buf < width) *end++ = pad_char;
  if (!left_adjust) {
    // Zeros go between the sign and the digits; any other fill stays outside the sign.
    if (negative && pad_char == '0') {
      *last = '0';
      end[-1] = '-';
    }
    last = end - 1;
  }

  for (char* first = buf; first < last; ++first, --last) {
    const char byte = *first;
    *first = *last;
    *last = byte;
  }
  return end - buf;
}
