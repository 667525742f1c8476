; Quorvane picture viewer for the TI-83 Plus, TI-83 Plus Silver Edition,
; TI-84 Plus and TI-84 Plus Silver Edition, run with Asm(prgmNAME.
;
; The file holds the tokens BB 6D, then this code: the OS copies it to
; userMem (9D95h) and calls it (TI-83 Plus developer guide, "Running
; assembly programs"). The four picture planes (768 bytes each: 12 bytes a
; row, 64 rows, leftmost pixel in bit 7, set bit dark) follow the code, then
; the ending settings that the desktop tool patches:
;
;   ENDING    01h: end after the time count, 00h: end on a key
;   COUNT     time count, little-endian, 20 counts a second
;   KEYFLAG   01h: the Enter key, anything else: the Clear key
;
; Grey comes from showing the planes in turn, each for exactly 55,000
; T-states at 6 MHz, so that a pixel set in n planes is dark n/4 of the time.
; Every path through one plane takes the same number of T-states: interrupts
; are off, and the key check and the time bookkeeping never branch until the
; program ends. One count (300,000 T-states) is 60 budget units and one
; plane costs 11 of them; the budget has 24 bits, since 60 s make 72,000
; units. A timed program ignores the keys.
;
; Speed: the Silver Edition and the TI-84 Plus may run at 15 MHz; port 20h
; is set to 6 MHz while the program runs and put back as found on return.
; On the plain TI-83 Plus, port 20h is a shadow of the link port 00h and is
; left alone; port 02h bit 7 tells the two apart (WikiTI "83Plus:Ports:02",
; "83Plus:Ports:20").
;
; The LCD (ports 10h/11h) is written column by column in 8-bit mode with row
; auto-increment, the OS's own modes, at least 70 T-states (11.7 us at
; 6 MHz) between any two accesses: the driver needs 10 us (60 T-states at
; 6 MHz), and the margin covers slower LCD drivers of later units. The busy
; flag is not read (it is unreliable on newer hardware) and no ROM routine is
; called, so the timing is the program's own. With a key ending, the key must
; be up before the picture shows (Enter may still be down from starting the
; program); a press clears the screen at once and the program returns when
; the key is let go. On return the LCD is clear and in its usual modes, the
; keypad deselected, the speed as found, IY = 89F0h, interrupt mode 1 with
; interrupts enabled, the interrupt mask (port 03h, never written) as the OS
; set it, and the ON-break flag cleared.

	include "layout8x.inc"	; USERMEM 9D95h, CODEROOM 256, PLANES 9E95h,
				; ENDING AA95h, COUNT AA96h, KEYFLAG AA98h

LCDCMD:		equ 0x10
LCDDATA:	equ 0x11
KEYPAD:		equ 0x01
STATUS:		equ 0x02		; bit 7 set: Silver Edition or TI-84 Plus
SPEED:		equ 0x20		; 0: 6 MHz, 1-3: 15 MHz
KEYGROUP:	equ 0xFD		; Enter is bit 0, Clear bit 6
ENTERBIT:	equ 0x01
CLEARBIT:	equ 0x40
UNITS:		equ 11			; budget units a plane costs
COUNTUNITS:	equ 60			; budget units a count is worth
FLAGS:		equ 0x89F0		; the OS's flags, IY while it runs
ONFLAGS:	equ 9			; (iy+9) bit 4: the ON key broke in
PLANESEND:	equ PLANES + 4*768

	; The plane wrap in frame keeps the low byte of a plane's start and
	; compares page bytes: the planes start in one page with room for the 11
	; bytes copy adds, and the end's page is above every start's.
	if ((PLANES & 0xFF) + 11) / 256
	the_planes_start_too_close_to_a_page_end
	endif

	org USERMEM

start:
	di
	in a,(STATUS)		; the Silver Edition and TI-84 Plus: keep the
	rla			; speed found and run at 6 MHz
	jr nc,slowclock
	in a,(SPEED)
	ld (speed+1),a
	xor a
	out (SPEED),a
slowclock:
	ld b,0			; 3,300 T-states: the OS's last LCD access,
wait:				; perhaps at 15 MHz, lies well over 10 us back
	djnz wait
	ld a,0x05		; row auto-increment
	out (LCDCMD),a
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
	ld a,0x01		; 8-bit data
	out (LCDCMD),a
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
	ld de,6
	sbc hl,de		; carry clear after RL B of a small count
	ld a,b
	sbc a,0
	ld b,a			; 60 * count - 6; below 0 only for count 0
	jr c,exit		; count 0: clear the screen and return at once
	ld de,UNITS
	; The planes shown, floor((60 * count - 6) / 11), and the final clearing
	; pass, about one plane long, add up to the count's time within half a
	; plane.

held:				; the key that started the program may still be
	in a,(KEYPAD)		; down: it does not end it; wait until it is let
	cpl			; go (time ending: no key, no wait)
	and c
	jr nz,held
	ld a,0x80		; row 0; rows wrap at 64, so it stays aligned
	out (LCDCMD),a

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
	ld a,6			; delay (116 T-states), see below
pad:
	dec a
	jr nz,pad
	ld a,i
	ld a,i
	exx
	call copy		; HL' = next plane + 11
	ld a,h			; past the last plane go back to the first,
	add a,0x100-(PLANESEND/256)	; without a branch: carry only for
	sbc a,a			; the end's page, then A = FFh
	and (PLANES/256-PLANESEND/256) & 0xFF
	add a,h
	ld h,a
	ld l,PLANES & 0xFF
	exx
	jr frame
	; One pass through frame takes exactly 55,000 T-states on every path:
	; 768 bytes at 70 T-states, 12 column changes, and this bookkeeping. The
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

; Sends one plane, HL = its first byte, DE = 12, to the LCD in 12 columns of
; 64 rows; the rows wrap back to row 0 after each column. Returns HL = first
; byte + 768 + 11. Uses A, BC. LCD accesses come 70 or more T-states apart.
copy:
	ld c,0x20		; column command
	dec hl
	push hl
column:
	ld a,c
	out (LCDCMD),a
	inc c
	pop hl
	inc hl			; next column of the plane
	push hl
	ld b,64
	nop			; delay
	nop			; delay
row:
	ld a,(hl)
mask:
	and 0xFF
	out (LCDDATA),a
	add hl,de
	ld a,(de)		; delay
	ld a,(de)		; delay
	ld a,(de)		; delay
	djnz row
	ld a,c
	cp 0x2C
	jr nz,column
	pop bc
	ret
end:

	if (end - start) / (CODEROOM + 1)
	the_code_outgrows_its_room
	endif
