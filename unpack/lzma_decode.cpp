// Points the portable decoder at the board's memory.
#include "unpack/lzma_decode.h"

#include "image_layout.h"
#include "loader_vars.h"
#include "unpack/decoding_loop.h"

DecodeResult lzma_decode() {
  const LoaderVars& vars = loader_vars;
  // A damaged size field must not let the output run over the loader.
  if (vars.unpacked_size > ImageLayout::kernel_room) return DecodeResult::data_error;

  return decode_stream({vars.lc, vars.lp, vars.pb}, vars.payload_cursor, vars.payload_remaining,
                       reinterpret_cast<uint8_t*>(ImageLayout::load_address), vars.unpacked_size,
                       ImageLayout::workspace_start);
}
