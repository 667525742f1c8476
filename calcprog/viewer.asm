; Quorvane picture viewer for the TI-83, run with Send(9prgmNAME.
;
; The OS decodes the program's hexadecimal text to bytes at 9327h and runs
; them. This code takes the first 168 decoded bytes; the four picture planes
; (768 bytes each: 12 bytes a row, 64 rows, leftmost pixel in bit 7, set bit
; dark) follow it, then the ending settings that the desktop tool patches:
;
;   TAIL      template byte, unused
;   ENDING    00h: end on a key, 01h: end after the time count
;   COUNT     time count, big-endian, 20 counts a second
;   KEYFLAG   10h: the Enter key, anything else: the Clear key
;
; Grey comes from showing the planes in turn, each for exactly 54,545
; T-states, so that a pixel set in n planes is dark n/4 of the time. Every
; path through one plane takes the same number of T-states: interrupts are
; off, and the key check and the time bookkeeping never branch until the
; program ends. One count (300,000 T-states at 6 MHz) is 44 budget units and
; one plane costs 8 of them (54,545.45 T-states: 0.001% off). A timed program
; ignores the keys.
;
; The LCD (ports 10h/11h) is written column by column in 8-bit mode with row
; auto-increment, 69 or more T-states between any two accesses. The T6A04
; needs 10 microseconds, 60 T-states at exactly 6 MHz; the TI-83's clock is an
; RC oscillator that varies by unit, battery and temperature, so the 9 T-states
; beyond that let a unit run up to 6.9 MHz (15% fast), or its driver be 15%
; slower, and still be served in time. Polling the busy flag (which does work
; on the TI-83) would cost about 20 T-states more per access, as the flag must
; be read before the access it allows: the planes would outgrow 55,000
; T-states.
;
; No ROM calls are made. With a key ending, the key must be up before the
; picture shows (Enter may still be down from starting the program); a press
; clears the screen at once and the program returns when the key is let go.
; On return the LCD is clear, the keypad deselected, interrupts enabled and
; the ON-break flag cleared.

	include "layout83.inc"	; USERMEM 9327h, CODEROOM 168, PLANES 93CFh,
				; ENDING 9FD0h, COUNT 9FD1h, KEYFLAG 9FD3h

	; The plane wrap in frame compares page bytes of the planes' start and end.
	if (PLANES / 256 - 0x93) | ((PLANES + PLANECOUNT*PLANEBYTES - 1) / 256 - 0x9F)
	the_planes_moved_update_the_plane_wrap_in_frame
	endif

LCDCMD:		equ 0x10
LCDDATA:	equ 0x11
KEYPAD:		equ 0x01
KEYGROUP:	equ 0xFD		; Enter is bit 0, Clear bit 6
ENTERBIT:	equ 0x01
CLEARBIT:	equ 0x40
UNITS:		equ 8			; budget units a plane costs

	org USERMEM

start:
	di
	ld a,0x05		; row auto-increment
	out (LCDCMD),a
	ld a,KEYGROUP		; the only group read; stays selected
	out (KEYPAD),a
	exx			; alternate set: the plane copy
	ld hl,PLANES		; HL' = plane to show next
	ld de,12		; DE' = one LCD row of a plane
	exx
	; Main set: HL = time budget, DE = units a plane costs, C = key bit.
	ld de,0			; key ending: the budget never runs down
	ld a,0x01		; 8-bit data
	out (LCDCMD),a
	ld a,(KEYFLAG)
	cp 0x10
	ld c,CLEARBIT
	jr nz,keychosen
	ld c,ENTERBIT
keychosen:
	ld a,(ENDING)
	rra
	ld a,0x80		; row 0; rows wrap at 64, so it stays aligned
	out (LCDCMD),a
	jr nc,held		; key ending
	ld c,e			; time ending: no key ends it
	ld hl,(COUNT)		; L = high byte, H = low byte
	ld d,l
	ld e,h
	ld h,d
	ld l,e			; HL = DE = count
	add hl,hl
	add hl,hl
	add hl,de		; 5 * count
	add hl,hl
	add hl,de		; 11 * count
	dec hl			; 11 * count - 1: wraps for count 0
	add hl,hl
	add hl,hl		; 44 * count - 4, carry only for count 0
	jr c,exit		; count 0: clear the screen and return at once
	ld de,UNITS
	; The frames shown, floor((44 * count - 4) / 8), and the final clearing
	; pass, about one plane long, add up to the count rounded to the nearest
	; plane period. 60 s is 1,200 counts: 52,800 units fit in 16 bits.

held:				; the key that started the program may still be
	in a,(KEYPAD)		; down: it does not end it; wait until it is let
	cpl			; go (time ending: no key, no wait)
	and c
	jr nz,held

frame:
	in a,(KEYPAD)
	cpl			; pressed keys as 1 bits
	and c
	jr nz,exit
	sbc hl,de		; carry is clear after AND
	jr c,exit
	ld a,i			; delay (9 T-states), see below
	ld b,39			; delay (509 T-states)
	djnz $
	exx
	call copy		; HL' = next plane + 11
	ld a,h			; past the last plane (H' = 9Fh) go back to the
	add a,0x100-0x9F	; first, without a branch: carry only for 9Fh,
	sbc a,a			; then A = FFh
	and 0x93-0x9F		; and -0Ch
	add a,h
	ld h,a
	ld l,PLANES & 0xFF
	exx
	jr frame
	; One pass through frame takes exactly 54,545 T-states on every path:
	; 768 bytes at 69 T-states, 12 column changes, and this bookkeeping. The
	; instructions marked "delay" make up the sum; the tests measure it.

exit:
	xor a			; every byte sent from now on is 0
	ld (mask+1),a
	push bc
	call copy		; clear the screen
	pop bc
release:			; wait until the key ending the program is let go,
	in a,(KEYPAD)		; or the OS takes it for a new press (Enter would
	cpl			; run the program again)
	and c
	jr nz,release
	ei
	ld a,0xFF		; any pending interrupt is served here
	out (KEYPAD),a
	res 4,(iy+9)		; no ERR:BREAK for an ON press
	ret

; Sends one plane, HL = its first byte, DE = 12, to the LCD in 12 columns of
; 64 rows; the rows wrap back to row 0 after each column. Returns HL = first
; byte + 768 + 11. Uses A, BC. LCD accesses come 69 or more T-states apart.
copy:
	ld c,0x20		; column command
	dec l
	push hl
column:
	ld a,c
	out (LCDCMD),a
	inc c
	pop hl
	inc l			; next column of the plane
	push hl
	ld b,64
	nop			; delay
row:
	ld a,(de)		; delay
	ld a,(hl)
mask:
	and 0xFF
	out (LCDDATA),a
	add hl,de
	ld a,i			; delay
	nop
	djnz row
	ld a,c
	cp 0x2C
	jr nz,column
	pop bc
	ret
end:
