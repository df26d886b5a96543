#include "startup/packer/files.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace {

using File = std::unique_ptr<FILE, int (*)(FILE*)>;

// Holds back signals while it lives.
class Uninterrupted {
 public:
  Uninterrupted() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &before_);
  }
  ~Uninterrupted() { sigprocmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_{};
};

std::string draft_path(const OutputFile& file) { return file.path + ".tmp"; }

bool write_draft(const OutputFile& file) {
  // The rename would find this too, but only after another file had been replaced.
  if (std::filesystem::is_directory(file.path)) {
    errno = EISDIR;
    return false;
  }
  const File draft(std::fopen(draft_path(file).c_str(), "wb"), std::fclose);
  const size_t size = file.content.size();
  return draft && std::fwrite(file.content.data(), 1, size, draft.get()) == size &&
         std::fflush(draft.get()) == 0 && fsync(fileno(draft.get())) == 0;
}

}  // namespace

Bytes read_file(const std::string& path) {
  if (const File file(std::fopen(path.c_str(), "rb"), std::fclose); file) {
    Bytes content(std::filesystem::file_size(path));
    if (std::fread(content.data(), 1, content.size(), file.get()) == content.size()) return content;
  }
  throw std::runtime_error("cannot read '" + path + "': " + std::strerror(errno) +
                           "; check the path and its permissions");
}

void write_files(const std::vector<OutputFile>& files) {
  const auto give_up = [&](const OutputFile& culprit) {
    const std::string reason = std::strerror(errno);
    for (const OutputFile& file : files) unlink(draft_path(file).c_str());
    throw std::runtime_error("cannot write '" + culprit.path + "': " + reason +
                             "; make room for it or set O to another folder");
  };

  std::signal(SIGXFSZ, SIG_IGN);  // a file size limit is a failed write like any other
  const Uninterrupted guard;
  for (const OutputFile& file : files) {
    if (!write_draft(file)) give_up(file);
  }
  for (const OutputFile& file : files) {
    if (std::rename(draft_path(file).c_str(), file.path.c_str()) != 0) give_up(file);
  }
}
