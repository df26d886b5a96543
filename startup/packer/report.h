// How the host programs speak of figures and failures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

std::string with_commas(uint64_t number);  // 1,967,252
std::string hex(uint32_t word);            // 0x80060000

// Runs a program's body and returns its exit status. An exception becomes one line on stderr.
int report_errors(const std::function<void()>& body);
