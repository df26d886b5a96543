// The boot, from the end of startup to the kernel's first instruction.
#include "boot_args.h"
#include "cache.h"
#include "console/print.h"
#include "image_layout.h"
#include "loader_vars.h"
#include "spin.h"
#include "texts.h"
#include "unpack/lzma_decode.h"
#include "unpack/stream_header.h"

namespace {

[[noreturn]] void halt_system() {
  console_printf(texts::halted);
  spin_forever();
}

}  // namespace

// Never returns, but [[noreturn]] here or on the kernel would turn the last call, a tail jump,
// into a plain call, and the kernel would start with this frame still on the stack.
extern "C" void unpack_and_boot(BootArgs args) {
  console_printf(texts::banner);
  console_printf(texts::second_banner);
  loader_vars.kernel_load_address = ImageLayout::load_address;

  if (read_stream_header() != HeaderResult::ok) {
    console_printf(texts::bad_properties);
    halt_system();
  }

  console_printf(texts::decompressing);
  if (lzma_decode() != DecodeResult::success) {
    console_printf(texts::failed);
    console_printf(texts::data_error);
    halt_system();
  }
  console_printf(texts::done);

  const uint32_t kernel = loader_vars.kernel_load_address;
  sync_cache_range(kernel, loader_vars.unpacked_size);
  console_printf(texts::starting, kernel);
  reinterpret_cast<void (*)(BootArgs)>(kernel)(args);
}
