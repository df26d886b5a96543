// Whole files in and out. Every failure throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes read_file(const std::string& path);

struct OutputFile {
  std::string path;
  Bytes content;
};

// Replaces the files together: none changes until all are written in full.
void write_files(const std::vector<OutputFile>& files);
