# Builds Brisvel. `make help` lists the targets and settings.

O := build
RAM_SIZE ?= 32M
CROSS_COMPILE ?= mips-linux-gnu-

define help
make image KERNEL=FILE    build loader.bin and loader.elf around a flat kernel
make boot [KERNEL=FILE]   build the image and boot it on the emulated board (default: a demo kernel)
make bench [KERNEL=FILE]  build the image and count what its boot costs (default: the MIPS libc)
make test                 run the quick tests
make test-linux           boot Linux through the loader on QEMU
make lint                 check the formatting, the C++ and the scripts
make check                all of lint, test, test-linux and bench
make clean                remove what was built

Settings: O=$O RAM_SIZE=$(RAM_SIZE) CROSS_COMPILE=$(CROSS_COMPILE), and V=1 for full commands
endef

MAKEFLAGS += --no-builtin-rules --no-print-directory
.DELETE_ON_ERROR:
.PHONY: image boot bench test test-linux lint check help clean FORCE

# These two are never text for make or the shell: recipes read them from the environment.
override KERNEL := $(value KERNEL)
override RAM_SIZE := $(value RAM_SIZE)
export KERNEL RAM_SIZE

special := * ? [ ( ) < > | & ; : = % \# $$ ' " \ `
ifneq ($(words $O)$(filter ~%,$O)$(strip $(foreach c,$(special),$(findstring $c,$(value O)))),1)
$(error O is '$(value O)', but must name one folder, without spaces, a leading ~ or any of $(special))
endif

# Everything but the two results goes here, so that `clean` is safe in a shared folder.
work := $O/loader.work
# The target's path below $(work), which is the same however O is spelt.
short_name = $(lastword $(subst loader.work/, ,$@))

# $(call say,STEP,SUBJECT) starts a command: it shows one short line, or with V=1 the command.
say = $(if $(filter 1,$V),,@printf '  %-7s %s\n' $1 $2;)
# $(call produce,STEP,COMMAND) adds -o. The file gets its name only when whole, even after a kill.
produce = $(call say,$1,$(short_name)) mkdir -p $(@D) && $2 -o $@.tmp && mv $@.tmp $@

common_flags := -std=c++20 -I. -Iinclude -Wall -Wextra -Wshadow -Werror
depend = -MMD -MP -MT '$$(work)/$(short_name)' -MF $@.d

# ---- The image

# The kernel is packed anew each time: a file's date cannot tell whether it is the same kernel.
image: $(work)/payload.linked
	$(call say,WRAP,'$O/loader.bin $O/loader.elf') \
	  $(packer) wrap "$$KERNEL" $< "$$RAM_SIZE" $O/loader.bin $O/loader.elf

# ---- Code for the board

cross_cxx := $(CROSS_COMPILE)g++
cross_ld := $(CROSS_COMPILE)ld --fatal-warnings

# The compiler's defaults are those of a Linux program.
mips_flags := -EB -mabi=32 -march=mips32 -mtune=24kc -msoft-float -fno-pic -mno-abicalls -G0 \
  -ffreestanding -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-stack-protector
# Without optimisation the hand-off would be a call and not a tail jump. An image has no place for
# jump tables or padding.
codegen_flags = -Os -fno-jump-tables -Wa,-no-pad-sections $(tuning)
# Jump threading would copy the print engine's code once for each base.
tuning := -fno-thread-jumps
# The decoder needs every register, gp ($28) too, and only this allocator then keeps its loop off
# the stack. Forward propagation would add the workspace's address anew for each literal bit.
$(work)/mips/unpack/lzma_decode.cpp.o: tuning := -fcall-used-28 -fira-algorithm=priority \
  -fno-tree-forwprop

mips_objects = $(patsubst %,$(work)/mips/%.o,$(sort $(wildcard $1)))
console_objects := $(call mips_objects,console/*.cpp)
loader_objects := $(call mips_objects,startup/*.S unpack/*.cpp) $(console_objects)
loader_script := $(work)/mips/startup/loader.ld
# $(call link_loader,STREAM)
link_loader = $(cross_ld) -T $(loader_script) -b binary $1 -b default $(loader_objects)

$(work)/mips/%.o: % $(work)/mips/compiler Makefile
	$(call produce,CC,$(cross_cxx) $(common_flags) $(mips_flags) $(codegen_flags) $(depend) -c $<)

$(work)/mips/%.ld: %.ld $(work)/mips/compiler Makefile
	$(call produce,CPP,$(cross_cxx) -E -P -undef -x c -Iinclude $(depend) $<)

$(work)/payload.linked: $(work)/payload.lzma $(loader_script) $(loader_objects)
	$(call produce,LD,$(call link_loader,$<))

$(work)/demo.bin: $(work)/mips/board/demo/kernel.ld $(call mips_objects,board/demo/*.cpp) \
    $(console_objects)
	$(call produce,LD,$(cross_ld) -T $^)

# ---- Programs for the host

host_objects = $(patsubst %,$(work)/host/%.o,$(sort $(filter-out %main.cpp,$(wildcard $1))))
packer_objects := $(call host_objects,startup/packer/*.cpp)
board_objects := $(call host_objects,board/*.cpp) $(packer_objects)
packer := $(work)/packer

$(work)/host/%.o: % $(work)/host/compiler Makefile
	$(call produce,HOSTCC,$(CXX) $(common_flags) -O2 $(host_flags) $(depend) -c $<)

$(packer): $(work)/host/startup/packer/main.cpp.o $(packer_objects)
	$(call produce,HOSTLD,$(CXX) $^ -llzma)

$(work)/boot $(work)/bench: $(work)/%: $(work)/host/board/%_main.cpp.o $(board_objects)
	$(call produce,HOSTLD,$(CXX) $^ -llzma -lunicorn)

$(work)/payload.lzma: $(work)/mips/compiler $(packer) FORCE
	$(call say,PACK,"$$KERNEL") $(packer) pack "$$KERNEL" $@

# Each holds a compiler's version and changes only when that does, which rebuilds its objects.
$(work)/mips/compiler: compiler := $(cross_cxx)
$(work)/mips/compiler: setting := CROSS_COMPILE
$(work)/host/compiler: compiler := $(CXX)
$(work)/host/compiler: setting := CXX
$(work)/mips/compiler $(work)/host/compiler: FORCE
	@version=$$($(compiler) --version 2>/dev/null) || { \
	  echo "error: cannot run the compiler $(compiler); run scripts/setup or set $(setting)" >&2; \
	  exit 1; }; \
	[ "$$version" = "$$(cat $@ 2>/dev/null)" ] || \
	  { mkdir -p $(@D) && echo "$$version" >$@; } 2>/dev/null || { \
	  echo "error: cannot write to '$O'; set O to another folder" >&2; exit 1; }

# ---- On the emulated board

ifeq ($(KERNEL),)
  kernel_for := $(sort $(filter boot bench,$(MAKECMDGOALS)))
  ifeq ($(kernel_for),boot)
    override KERNEL := $(work)/demo.bin
    demo_option := --demo
    $(work)/payload.lzma: $(KERNEL)
  else ifeq ($(kernel_for),bench)
    override KERNEL := $(realpath $(shell $(cross_cxx) -print-file-name=libc.so.6 2>/dev/null || :))
  else ifneq ($(kernel_for),)
    $(error boot and bench have different default kernels; run one at a time, or set KERNEL)
  endif
endif

boot: image $(work)/boot
	$(call say,BOOT,$O/loader.elf) $(work)/boot $O/loader.elf "$$KERNEL" "$$RAM_SIZE" $(demo_option)

bench: image $(work)/bench
	$(call say,BENCH,$O/loader.elf) \
	  $(work)/bench $O/loader.elf "$$KERNEL" "$$RAM_SIZE" $(work)/payload.linked
	@sed -n '1s/^/compiler      /p' $(work)/mips/compiler

# ---- Checks

support_objects := $(call host_objects,tests/support/*.cpp)
test_libraries := -llzma -lgtest -lgtest_main
sanitizers := -fsanitize=address,undefined -fno-sanitize-recover=all

$(work)/board_tests: $(call host_objects,tests/*.cpp) $(support_objects) $(board_objects)
	$(call produce,HOSTLD,$(CXX) $^ $(test_libraries) -lunicorn)

$(work)/host/tests/sanitized/%.o: private host_flags := -g $(sanitizers)
# The sanitizers' fixed address ranges can collide with a position-independent program.
$(work)/sanitized_tests: $(call host_objects,tests/sanitized/*.cpp) $(support_objects) \
    $(board_objects)
	$(call produce,HOSTLD,$(CXX) $(sanitizers) -no-pie $^ $(test_libraries) -lunicorn)

# Huge pages for each new board's RAM make the tests several times faster.
test: export GLIBC_TUNABLES := glibc.malloc.hugetlb=1
test: export LINK_LOADER := $(call link_loader,"$$stream")
test: $(work)/board_tests $(work)/sanitized_tests $(loader_script) $(loader_objects)
	$(call say,TEST,board_tests) $(work)/board_tests --gtest_brief=1
	$(call say,TEST,sanitized_tests) $(work)/sanitized_tests --gtest_brief=1

$(work)/linux/vmlinux.bin: $(addprefix tests/linux/,build_kernel config init.cpp)
	$(call produce,LINUX,$< $(CROSS_COMPILE))

$(work)/linux/firmware.elf: $(call mips_objects,tests/linux/*.S)
	$(call produce,LD,$(cross_ld) -N -Ttext=0x80010000 -e firmware $<)

# The checks build their images in a folder of their own, so that the user's image stays.
test-linux: $(work)/linux/vmlinux.bin $(work)/linux/firmware.elf
	@$(MAKE) image O=$(work)/check KERNEL=$< RAM_SIZE=32M
	$(call say,QEMU,$(work)/check/loader.elf) \
	  tests/linux/boot_on_qemu $(work)/linux/firmware.elf $(work)/check/loader.elf

files = $(shell find include startup console unpack board tests scripts .ci -type f $1)
sources = $(call files,-name '*.cpp')
mips_sources := $(wildcard console/*.cpp unpack/*.cpp board/demo/*.cpp)

lint: $(addprefix tidy/,$(sources))
	$(call say,FORMAT,'*.cpp *.h') clang-format --dry-run --Werror $(sources) $(call files,-name '*.h')
	$(call say,SHELL,scripts) shellcheck $(call files,-perm -u+x)

# The cross-compiler's headers: without /proc, as in a chroot, clang-tidy would take the host's.
$(addprefix tidy/,$(mips_sources)): tidy_flags = --target=mips-none-elf -ffreestanding \
  -nostdinc -isystem "$$($(cross_cxx) -print-file-name=include)"
tidy/%: FORCE
	$(call say,TIDY,$*) report=$$(clang-tidy --quiet $* -- $(common_flags) $(tidy_flags) 2>&1) || \
	  { echo "$$report"; exit 1; }

# One after the other, to keep their output apart.
check:
	@$(MAKE) lint
	@$(MAKE) test
	@$(MAKE) test-linux
	@$(MAKE) bench O=$(work)/check

# ---- Housekeeping

help:
	@:$(info $(help))

clean:
	$(call say,CLEAN,$O) rm -rf $(work) $O/loader.bin $O/loader.elf

-include $(wildcard $(work)/*/*/*.d $(work)/*/*/*/*.d)
