#pragma once

enum class [[nodiscard]] DecodeResult{success, data_error};

// Unpacks the payload's coded data to load_address, as read_stream_header described it in
// LoaderVars. What was written before a data error stays.
extern "C" DecodeResult lzma_decode();
