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
; auto-increment, the OS's own modes. Every driver needs 10 us between
; accesses, 60 T-states at 6 MHz (WikiTI "83Plus:Ports:10"; WikiTI
; "83Plus:LCD_Drivers": the Novatek and Kinpo drivers of later units need
; only a few cycles; a T6K04 measured at 40-47 T-states on the Cemetech
; forum). The status port is never read: the Kinpo driver may lose its
; address on a read, and newer drivers keep no busy flag. No ROM routine is
; called, so the timing is the program's own, with a gap per member:
;
;   TI-83 Plus      70 T-states (11.7 us at 6 MHz, 17% over the driver's
;                   figure); a plane every 55,000 T-states, 11 budget units
;                   of 5,000 T-states: 27.3 grey cycles a second
;   SE, TI-84 Plus  66 T-states counted (11 us at 6 MHz; 10.8 us at the
;                   6.09 MHz WikiTI "83Plus:Ports:20" measured there, 8%
;                   over the driver's figure, 40% over the T6K04's measured
;                   need); a plane every 51,998 T-states counted, 52,101 with
;                   a time ending, which reads the crystal timer
;
; On the SE and TI-84 Plus the hardware LCD delay (ports 29h-2Ch, one per
; speed, WikiTI "83Plus:Ports:29") stalls the CPU on each access to ports
; 10h-13h, which only lengthens the gaps: 5 T-states at the OS's usual 14h
; (TilEm's reset value; the OS's own is not published) make them 71, Doors
; CS 7.4's proven 71-72 T-states at 6 MHz. The planes grow by the 780
; accesses' wait states: 55,898 T-states at 5 (26.8 grey cycles a second),
; 59,798 at 10 (25.1; 59,901 with a time ending, 25.04), never unequal, as
; every plane makes the same accesses. The plane stays under 60,000 T-states
; (25 grey cycles a second) up to 10 wait states. Sources differ on what
; port 29h does (an older WikiTI revision: a share of the LCD delay removed);
; the program relies on neither reading: the counted gap alone meets the
; driver's 10 us, and the crystal, not the T-states, times the ending.
;
; Time: on the TI-83 Plus a count (300,000 T-states) is 60 units; the budget
; has 24 bits, since 60 s make 72,000 units. On the SE and TI-84 Plus the
; T-states do not keep time: the CPU clock is not a crystal and the LCD's
; wait states stretch every plane. There crystal timer 1 (ports 30h-32h,
; WikiTI "83Plus:Ports:30", M. Vincent's "rtc.txt": 45h counts at 32768/16 =
; 2048 Hz; loop control 01h starts the count again from the value written
; when it reaches zero; a read of 32h gives the count) runs through the
; picture, and each plane takes the ticks counted since the one before from a
; budget of 512 fifths of a tick a count (2048 / 20 = 102.4 ticks). Both
; budgets end the picture within half a plane of the count's time, the
; clearing pass included.
;
; With a key ending, the key must be up before the picture shows (Enter may
; still be down from starting the program); a press clears the screen at
; once and the program returns when the key is let go. On return the LCD is
; clear and in its usual modes, the keypad deselected, the speed and crystal
; timer 1's ports (30h, 31h) as found, IY = 89F0h, interrupt mode 1 with
; interrupts enabled, the interrupt mask (port 03h, never written) as the OS
; set it, and the ON-break flag cleared. Ports 29h-2Ch are never written.

	include "layout8x.inc"	; USERMEM 9D95h, CODEROOM 320, PLANES 9ED5h,
				; ENDING AAD5h, COUNT AAD6h, KEYFLAG AAD8h

LCDCMD:		equ 0x10
LCDDATA:	equ 0x11
KEYPAD:		equ 0x01
STATUS:		equ 0x02		; bit 7 set: Silver Edition or TI-84 Plus
SPEED:		equ 0x20		; 0: 6 MHz, 1-3: 15 MHz
TIMERON:	equ 0x30		; crystal timer 1: its clock,
TIMERLOOP:	equ 0x31		; what it does at zero,
TIMERCOUNT:	equ 0x32		; its count
TIMERRATE:	equ 0x45		; 32768 Hz / 16
TIMERLOOPS:	equ 0x01		; start again from the value written
RELOAD:		equ 255			; ticks in one round of the count
KEYGROUP:	equ 0xFD		; Enter is bit 0, Clear bit 6
ENTERBIT:	equ 0x01
CLEARBIT:	equ 0x40
FLAGS:		equ 0x89F0		; the OS's flags, IY while it runs
ONFLAGS:	equ 9			; (iy+9) bit 4: the ON key broke in
PLANESEND:	equ PLANES + PLANECOUNT*PLANEBYTES

; The figures of each member, patched into the code at the start: the frame
; pad (7 + 14n T-states), the budget units a plane costs and the budget's
; head start. The TI-83 Plus counts units of 5,000 T-states and starts half
; a plane short; the SE and TI-84 Plus count fifths of a crystal tick and
; start half a plane and the clearing pass short (a plane of 55,900
; T-states at the OS's wait states is 95 fifths), less the time before the
; timer starts.
PAD83P:		equ 1
UNITS83P:	equ 11
HALF83P:	equ 6
PAD84P:		equ 6
HALF84P:	equ 150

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
	rla			; timer's ports and the speed found, run at
	jr nc,figures		; 6 MHz, with their figures
	in a,(TIMERON)
	ld l,a
	in a,(TIMERLOOP)
	ld h,a
	push hl
	in a,(SPEED)
	push af
	xor a
	out (SPEED),a
	ld hl,rowfill+1
	ld (rowdelay+1),hl
	ld a,PAD84P
	ld (pad+1),a
	ld a,HALF84P
	ld (half+1),a
figures:
	ld b,0			; 3,300 T-states: the OS's last LCD access,
wait:				; perhaps at 15 MHz, lies well over 10 us back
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
	ld d,b			; key ending: the budget never runs down
	ld e,b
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
	in a,(STATUS)
	rla
	jr nc,sixty
	; The SE and TI-84 Plus: B:HL = 512 * count fifths of a crystal tick;
	; the timer counts from here on, and each plane pays for the time since
	; the one before.
	add hl,hl		; no carry: count <= 4095
	ld b,h
	ld h,l
	ld l,0			; B:HL = 512 * count
	ld a,TIMERRATE
	out (TIMERON),a
	ld a,TIMERLOOPS
	out (TIMERLOOP),a
	ld a,RELOAD
	out (TIMERCOUNT),a
	ld (previous+1),a
	ld a,0xCD		; CALL elapsed in each plane
	ld (step),a
	jr half			; carry still clear
sixty:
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
	ld b,a			; the budget less its head start; below 0 for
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
step:
	ld a,(elapsed)		; delay; CALL elapsed on the SE and TI-84 Plus
	sbc hl,de		; with a time ending, for the crystal's fifths
	ld a,b			; since the last plane in DE; carry is clear
	sbc a,0			; after AND and after elapsed
	ld b,a
	jr c,exit
	nop			; delay
pad:
	ld a,PAD83P		; delay
padloop:
	dec a
	jp nz,padloop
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
	pop af			; the speed found at the start
	out (SPEED),a
	pop hl			; and the timer's ports
	ld a,l
	out (TIMERON),a
	ld a,h
	out (TIMERLOOP),a
restored:
	ld iy,FLAGS
	im 1
	ei			; any pending interrupt is served here
	nop
	res 4,(iy+ONFLAGS)	; no ERR:BREAK for an ON press
	ret

; DE = the fifths of a crystal tick since the last call, at most 51 ticks
; (a plane is shorter than 25 ms whatever the wait states). Carry clear.
elapsed:
	in a,(TIMERCOUNT)
	ld d,a
previous:
	ld e,RELOAD		; the count at the last call
	ld (previous+1),a
	ld a,e
	sub d			; ticks since, less RELOAD if the count went
	ld e,a			; round
	sbc a,a
	and RELOAD
	add a,e
	ld e,a
	add a,a
	add a,a
	add a,e			; in fifths
	ld e,a
	ld d,0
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
	add a,PLANEBYTES/256	; back a plane and on by one
	ld h,a
	dec hl
column:
	ld a,c
	out (LCDCMD),a
	ld a,h
	sub PLANEBYTES/256
	ld h,a
	inc hl			; the column's first byte
	inc c
	ld b,64
	ld a,1			; delay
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
	jp rowfill		; 70 T-states a row; from rowfill+1 66
rowfill:
	nop			; delay
	ld a,(hl)		; delay
	djnz row
	ld a,c
	cp 0x2C
	jr nz,column
	ret
end:

	if (end - start) / (CODEROOM + 1)
	the_code_outgrows_its_room
	endif
