; TI-83 Plus family: fills the screen with a pattern and clears it again,
; waiting on the OS's LCD_BUSY_QUICK (000Bh) before every LCD access. On a
; TI-84 Plus (bit 7 of port 02 set) it runs at 6 MHz and puts the speed back.
; Returns with the calculator as it was found.
        org 9D95h
start:  di
        in a,(2)
        and 80h
        ld (fast),a
        jr z,pattern
        in a,(20h)
        ld (speed),a
        xor a
        out (20h),a
pattern:
        ld e,0AAh
        call fill
        ld e,0
        call fill
        ld a,(fast)
        or a
        jr z,done
        ld a,(speed)
        out (20h),a
done:   ei
        ret

; Writes E to all 768 bytes, column by column, with row auto-increment.
fill:   ld c,20h
column: call 000Bh
        ld a,c
        out (10h),a
        call 000Bh
        ld a,80h
        out (10h),a
        ld b,64
row:    call 000Bh
        ld a,e
        out (11h),a
        djnz row
        inc c
        ld a,c
        cp 2Ch
        jr nz,column
        ret

fast:   db 0
speed:  db 0
