// Every text of the loader. String literals would be merged and reordered; the link sorts these
// by their number.
#pragma once

#define TEXT(number) [[gnu::section(".messages." #number), gnu::used]] inline constexpr char

namespace texts {

TEXT(01) empty[] = "";
TEXT(02) print_fatal[] = "fatal error in lp_Print!";
TEXT(03) banner[] = "\n\nBrisvel kernel loader for AR7XXX/AR9XXX\n";
TEXT(04) second_banner[] = "Kernel format: LZMA\n";
TEXT(05) bad_properties[] = "Incorrect LZMA stream properties!\n";
TEXT(06) halted[] = "\nSystem halted!\n";
TEXT(07) decompressing[] = "Decompressing kernel... ";
TEXT(08) done[] = "done!\n";
TEXT(09) failed[] = "failed, ";
TEXT(10) data_error[] = "data error!\n";
TEXT(11) starting[] = "Starting kernel at %08x...\n\n";

}  // namespace texts

#undef TEXT
