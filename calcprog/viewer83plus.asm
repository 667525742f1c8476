; Quorvane picture viewer for the TI-83 Plus, TI-83 Plus Silver Edition,
; TI-84 Plus and TI-84 Plus Silver Edition, run with Asm(prgmNAME.
;
; The file holds the tokens BB 6D, then this code: the OS copies it to
; userMem (9D95h) and calls it (TI-83 Plus developer guide; the file's
; layout as in the TI-83+ Link Protocol Guide v1.1, "File formats"). The four picture planes (768 bytes each: 12 bytes a
; row, 64 rows, leftmost pixel in bit 7, set bit dark) follow the code, then
; the ending settings that the desktop tool patches:
;
;   ENDING    01h: end after the time count, 00h: end on a key
;   COUNT     time count, little-endian, 20 counts a second
;   KEYFLAG   01h: the Enter key, anything else: the Clear key
;
; Grey comes from showing the planes in turn, each for exactly the same
; number of T-states, so that a pixel set in n planes is dark n/4 of the
; time. Every path through one plane takes the same time: interrupts are
; off, and the key check and the time bookkeeping never branch until the
; program ends. A timed program ignores the keys.
;
; Speed: the Silver Edition and the TI-84 Plus may run at 15 MHz; port 20h
; is set to 6 MHz while the program runs and put back as found on return.
; On the plain TI-83 Plus, port 20h is a shadow of the link port 00h and is
; left alone; port 02h bit 7 tells the two apart (WikiTI "83Plus:Ports:02",
; "83Plus:Ports:20").
;
; The LCD (ports 10h/11h) is written column by column in 8-bit mode with row
; auto-increment, the OS's own modes. The driver needs 10 us between
; accesses, 60 T-states at 6 MHz; later TI-84 Plus units have slower
; drivers. The busy flag is not read (newer hardware does not keep it) and no
; ROM routine is called, so the timing is the program's own, with a gap per
; member:
;
;   TI-83 Plus      70 T-states or more (11.7 us): a plane every 55,000
;                   T-states, 11 budget units of 5,000 T-states
;   SE, TI-84 Plus  126 T-states or more (21 us: twice the driver's figure
;                   and 5% more): a plane every 100,000 T-states, 20 units
;
; A count (300,000 T-states) is 60 units; the budget has 24 bits, since 60 s
; make 72,000 units. With a key ending, the key must be up before the
; picture shows (Enter may still be down from starting the program); a press
; clears the screen at once and the program returns when the key is let go.
; On return the LCD is clear and in its usual modes, the keypad deselected,
; the speed as found, IY = 89F0h, interrupt mode 1 with interrupts enabled,
; the interrupt mask (port 03h, never written) as the OS set it, and the
; ON-break flag cleared.

	include "layout8x.inc"	; USERMEM 9D95h, CODEROOM 320, PLANES 9ED5h,
				; ENDING AAD5h, COUNT AAD6h, KEYFLAG AAD8h

LCDCMD:		equ 0x10
LCDDATA:	equ 0x11
KEYPAD:		equ 0x01
STATUS:		equ 0x02		; bit 7 set: Silver Edition or TI-84 Plus
SPEED:		equ 0x20		; 0: 6 MHz, 1-3: 15 MHz
KEYGROUP:	equ 0xFD		; Enter is bit 0, Clear bit 6
ENTERBIT:	equ 0x01
CLEARBIT:	equ 0x40
FLAGS:		equ 0x89F0		; the OS's flags, IY while it runs
ONFLAGS:	equ 9			; (iy+9) bit 4: the ON key broke in
PLANESEND:	equ PLANES + 4*768

; The figures of each member, patched into the code at the start: the row
; delay (7 + 14n T-states), the delay after a column command (7 + 14n), the
; frame pad (2 + 16n), the units a plane costs and about half of them.
ROWS83P:	equ 1
COLUMN83P:	equ 1
PAD83P:		equ 2
UNITS83P:	equ 11
HALF83P:	equ 6
ROWS84P:	equ 5
COLUMN84P:	equ 6
PAD84P:		equ 74
UNITS84P:	equ 20
HALF84P:	equ 10

	; The plane wrap in frame keeps the low byte of a plane's start, and the
	; copy steps back 768 bytes by the page byte: the planes start in one
	; page with room for the 11 bytes a copy adds.
	if ((PLANES & 0xFF) + 11) / 256
	the_planes_start_too_close_to_a_page_end
	endif

	org USERMEM

start:
	di
	in a,(STATUS)		; the Silver Edition and TI-84 Plus: keep the
	rla			; speed found, run at 6 MHz, with their figures
	jr nc,figures
	in a,(SPEED)
	ld (speed+1),a
	xor a
	out (SPEED),a
	ld a,ROWS84P
	ld (rowdelay+1),a
	ld a,COLUMN84P
	ld (columndelay+1),a
	ld a,PAD84P
	ld (pad+1),a
	ld a,UNITS84P
	ld (units+1),a
	ld a,HALF84P
	ld (half+1),a
figures:
	ld b,0			; 3,300 T-states: the OS's last LCD access,
wait:				; perhaps at 15 MHz, lies well over 21 us back
	djnz wait
	ld a,0x05		; row auto-increment
	call lcdcommand
	ld a,0x01		; 8-bit data
	call lcdcommand
	ld a,0x80		; row 0; rows wrap at 64, so it stays aligned
	call lcdcommand
	ld a,KEYGROUP		; the only group read; stays selected
	out (KEYPAD),a
	exx			; alternate set: the plane copy
	ld hl,PLANES		; HL' = plane to show next
	ld de,12		; DE' = one LCD row of a plane
	exx
	; Main set: B:HL = time budget, DE = units a plane costs, C = key bit.
	ld b,0
	ld de,0			; key ending: the budget never runs down
	ld a,(KEYFLAG)
	cp ENTERBIT
	ld c,CLEARBIT
	jr nz,keychosen
	ld c,ENTERBIT
keychosen:
	ld a,(ENDING)
	rra
	jr nc,held		; key ending
	ld c,b			; time ending: no key ends it
	ld hl,(COUNT)
	ld d,h
	ld e,l
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl		; 16 * count
	sbc hl,de		; 15 * count (no carry before: count <= 4095)
	add hl,hl
	rl b
	add hl,hl
	rl b			; B:HL = 60 * count
half:
	ld de,HALF83P	; carry clear after RL B of a small count
	sbc hl,de
	ld a,b
	sbc a,0
	ld b,a			; 60 * count - half a plane; below 0 for count 0
	jr c,exit		; count 0: clear the screen and return at once
units:
	ld de,UNITS83P
	; The planes shown, floor((60 * count - half) / units), and the final
	; clearing pass, one plane long, add up to the count's time within half
	; a plane.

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
	ld a,b
	sbc a,0
	ld b,a
	jr c,exit
	nop			; delay
pad:
	ld a,PAD83P		; delay
padloop:
	dec a
	jr nz,padloop
	exx
	call copy		; HL' = this plane + 779
	ld a,h			; past the last plane go back to the first,
	add a,0x100-(PLANESEND/256)	; without a branch: carry only for
	sbc a,a			; the end's page, then A = FFh
	and (PLANES/256-PLANESEND/256) & 0xFF
	add a,h
	ld h,a
	ld l,PLANES & 0xFF
	exx
	jr frame
	; One pass through frame takes exactly a plane period on every path: 768
	; bytes at the row gap, 12 column changes, and this bookkeeping. The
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
	ld a,0xFF		; deselect the keypad
	out (KEYPAD),a
	in a,(STATUS)
	rla
	jr nc,restored
speed:
	ld a,0			; the speed found at the start
	out (SPEED),a
restored:
	ld iy,FLAGS
	im 1
	ei			; any pending interrupt is served here
	nop
	res 4,(iy+ONFLAGS)	; no ERR:BREAK for an ON press
	ret

; Sends the command in A to the LCD, then waits 200 T-states, longer than
; any member's gap. Uses B.
lcdcommand:
	out (LCDCMD),a
	ld b,16
lcdwait:
	djnz lcdwait
	ret

; Sends one plane, HL = its first byte, DE = 12, to the LCD in 12 columns of
; 64 rows; the rows wrap back to row 0 after each column. Returns HL = first
; byte + 768 + 11. Uses A, BC. LCD accesses come at least the row gap apart.
copy:
	ld c,0x20		; column command
	ld a,h			; HL = first byte + 767: each column steps
	add a,3			; back 768 bytes and on by one
	ld h,a
	dec hl
column:
	ld a,c
	out (LCDCMD),a
	ld a,h
	sub 3
	ld h,a
	inc hl			; the column's first byte
	inc c
	ld b,64
columndelay:
	ld a,COLUMN83P		; delay
columnloop:
	dec a
	jp nz,columnloop
row:
	ld a,(hl)
mask:
	and 0xFF
	out (LCDDATA),a
	add hl,de
rowdelay:
	ld a,ROWS83P		; delay
rowloop:
	dec a
	jp nz,rowloop
	djnz row
	ld a,c
	cp 0x2C
	jr nz,column
	ret
end:

	if (end - start) / (CODEROOM + 1)
	the_code_outgrows_its_room
	endif
