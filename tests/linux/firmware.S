/*
 * Makes QEMU's Malta enough like an AR7xxx board to run an unchanged image, then enters that.
 *
 * In: a0..a3 are QEMU's words for the kernel and stay untouched.
 *
 * Malta has nothing at the loader's UART address, so the loader would wait there for ever. This
 * maps the network card's registers at that address; the one in place of the line status reads as
 * all ones.
 */
#include "image_layout.h"

#define BRIDGE		0xbbe00000	/* its own registers are little-endian */
#define WINDOW_START	0x080
#define CONFIG_ADDRESS	0xcf8
#define CONFIG_DATA	0xcfc

	.macro	store offset, word
	li	$t1, \word
	sw	$t1, \offset($t0)
	.endm

	.globl	firmware
firmware:
	li	$t0, BRIDGE
	store	WINDOW_START, 0xc0000000	/* the second PCI memory window: from 0x18000000 */
	store	CONFIG_ADDRESS, 0x14580080	/* slot 11, BAR 1 */
	store	CONFIG_DATA, 0x18020000
	store	CONFIG_ADDRESS, 0x04580080	/* slot 11, command register */
	store	CONFIG_DATA, 2			/* memory decoding on */
	li	$t0, load_address
	jr	$t0
