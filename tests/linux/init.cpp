// The test kernel's only program: prints the kernel's command line and reboots.
#include <sys/mount.h>
#include <sys/reboot.h>
#include <termios.h>

#include <cstdio>

int main() {
  mount("proc", "/proc", "proc", 0, nullptr);
  char line[256];
  FILE* const file = std::fopen("/proc/cmdline", "r");
  if (file && std::fgets(line, sizeof line, file)) std::printf("user space got: %s", line);
  std::fflush(stdout);
  tcdrain(fileno(stdout));
  return reboot(RB_AUTOBOOT);
}
