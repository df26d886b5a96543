#include "startup/packer/report.h"

#include <algorithm>
#include <cstdio>
#include <exception>

std::string with_commas(uint64_t number) {
  std::string text = std::to_string(number);
  for (size_t end = text.size(); end > 3; end -= 3) text.insert(end - 3, 1, ',');
  return text;
}

std::string hex(uint32_t word) {
  char text[sizeof "0x00000000"];
  std::snprintf(text, sizeof text, "0x%08x", word);
  return text;
}

int report_errors(const std::function<void()>& body) {
  try {
    body();
    return 0;
  } catch (const std::exception& error) {
    std::string line = error.what();
    std::ranges::replace(line, '\n', '?');  // a path may hold one
    std::fflush(stdout);
    std::fprintf(stderr, "error: %s\n", line.c_str());
    return 1;
  }
}
