/*
 * The image's entry point: sets up the processor, moves the image to link_address and jumps to
 * unpack_and_boot there.
 *
 * In: kernel mode, caches initialised, no stack. a0..a3 are the kernel's and stay untouched.
 *
 * This runs wherever the firmware put the image. So every branch is relative (never j or jal),
 * and a link address is only ever a value. An indented instruction is in a delay slot.
 */
#include "cache.h"
#include "image_layout.h"

#define CP0_COUNT	$9
#define CP0_COMPARE	$11
#define CP0_STATUS	$12
#define CP0_CAUSE	$13
#define CP0_CONFIG	$16
#define CP0_WATCHLO	$18
#define CP0_WATCHHI	$19

#define STATUS_CU0	0x10000000
#define STATUS_MODE	0x1f	/* KSU, ERL, EXL and IE */
#define CONFIG_K0	7
#define K0_WRITE_BACK	3
#define ARGUMENT_AREA	16	/* a callee may spill a0..a3 above its stack pointer */

/* The hazard barrier of release 2, spelt as the no-op that it is on release 1. */
#define EHB		sll $zero, $zero, 3

	.set	noreorder
	.section .entry, "ax"
	.globl	startup
	.type	startup, @function
startup:
	/* A watch or software interrupt that the firmware left would fire once Status drops ERL. */
	mtc0	$zero, CP0_WATCHLO
	mtc0	$zero, CP0_WATCHHI
	mtc0	$zero, CP0_CAUSE

	/* Kernel mode with interrupts off, from here to the kernel: nothing could handle one. */
	mfc0	$t0, CP0_STATUS
	li	$t1, STATUS_CU0 | STATUS_MODE
	or	$t0, $t1
	xori	$t0, STATUS_MODE
	mtc0	$t0, CP0_STATUS
	EHB

	/* Before the move, so that it and everything after it runs cached. */
	mfc0	$t0, CP0_CONFIG
	li	$t1, ~CONFIG_K0
	and	$t0, $t1
	ori	$t0, K0_WRITE_BACK
	mtc0	$t0, CP0_CONFIG
	nop

	/* Writing Compare also clears a pending timer interrupt. */
	mtc0	$zero, CP0_COUNT
	mtc0	$zero, CP0_COMPARE
	EHB

	/* Only a branch-and-link can tell where this runs. t0 = running address - link address. */
	bal	.Lhere
	 lui	$t0, %hi(.Lhere)
.Lhere:	addiu	$t0, %lo(.Lhere)
	subu	$t0, $ra, $t0
	la	$t2, vars_start
	li	$t1, link_address
	beqz	$t0, .Lin_place
	 addu	$t0, $t1

	/* A forward copy: the build refuses an image so long that it would overlap its own copy. */
.Lmove:	lw	$t3, 0($t0)
	addiu	$t1, 4
	sw	$t3, -4($t1)
	bne	$t1, $t2, .Lmove
	 addiu	$t0, 4

	/* sync_cache_range over the copy, about to be fetched from. Both ends are line-aligned. */
	li	$t1, link_address
.Lline:	beq	$t1, $t2, .Lsync
	 addiu	$t1, cache_line_size
	cache	Hit_Writeback_Inv_D, -cache_line_size($t1)
	b	.Lline
	 cache	Hit_Invalidate_I, -cache_line_size($t1)
.Lsync:	sync

	/* The variables lie behind the image, so neither the firmware nor the move has set them. */
.Lin_place:
	addiu	$t1, $t2, vars_size
.Lzero:	beq	$t2, $t1, .Lenter
	 addiu	$t2, 4
	b	.Lzero
	 sw	$zero, -4($t2)

	/* Through a register, to land in the copy. */
.Lenter:
	la	$t0, unpack_and_boot
	lui	$sp, %hi(stack_top - ARGUMENT_AREA)
	jr	$t0
	 addiu	$sp, %lo(stack_top - ARGUMENT_AREA)
	.size	startup, . - startup
