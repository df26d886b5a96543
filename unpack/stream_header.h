#pragma once

enum class [[nodiscard]] HeaderResult{ok, bad_properties};

// Takes the payload's header into LoaderVars, and leaves payload_cursor on the coded data.
extern "C" HeaderResult read_stream_header();
