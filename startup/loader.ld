/* The raw image (code, texts, payload) and the memory behind it. Goes through the preprocessor. */
#include "cache.h"
#include "image_layout.h"

ENTRY(startup)

PHDRS { image PT_LOAD; }

SECTIONS {
  /* SUBALIGN: every routine, every text and the payload start on a word, and on nothing coarser. */
  .image link_address : SUBALIGN(4) {
    *(.entry)
    *(.text .text.*)
    texts_start = .;
    *(SORT_BY_NAME(.messages.*))
    . = ALIGN(4);
    payload_start = .;
    *.lzma(.data)
    payload_end = .;
  } :image

  vars_start = ALIGN(payload_end, cache_line_size);
  stack_top = vars_start + vars_size + stack_size;
  workspace_start = stack_top;

  /DISCARD/ : { *(.reginfo .MIPS.abiflags .pdr .mdebug.* .gnu.attributes .comment .note.*) }
  .stray : { *(*) }
}

ASSERT(startup == link_address, "startup must be the image's first byte")
ASSERT(link_address % cache_line_size == 0, "startup needs link_address on a cache line")
ASSERT(stack_top % 8 == 0, "the calling convention needs stack_top on a multiple of 8")
ASSERT(SIZEOF(.stray) == 0,
       "an image has no place for data, tables or constructors; use LoaderVars or texts.h")
