// A stand-in for Linux that runs on the emulated board. It borrows the loader's console code, and
// the stack that the loader leaves.
#include "boot_args.h"
#include "console/print.h"
#include "spin.h"

extern "C" [[gnu::section(".entry")]] void demo_kernel(BootArgs args) {
  console_printf("Hello from the demo kernel. The firmware passed %08x %08x %08x %08x.\n", args.a0,
                 args.a1, args.a2, args.a3);
  spin_forever();
}
