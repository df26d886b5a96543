/* A flat kernel that is entered at its first byte. Goes through the preprocessor. */
#include "image_layout.h"

OUTPUT_FORMAT(binary)

SECTIONS {
  .image load_address : { *(.entry) *(.text .text.* .messages.* .rodata .rodata.*) }
  /DISCARD/ : { *(*) }
}
