// Runs commands from the project's folder, with a scratch folder for their files.
#pragma once

#include <string>

struct CommandResult {
  int status;
  std::string output;  // stdout and stderr
};

CommandResult shell(const std::string& command);

// `text` as one shell word.
std::string quoted_word(const std::string& text);

// A path in a folder that is removed when the tests end.
std::string scratch_path(const std::string& name);
