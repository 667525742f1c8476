; TI-83 Plus family: clears the first column of the screen, calling the OS's
; LCD_BUSY_QUICK (000Bh) before every LCD access. Leaves the CPU speed alone.
        org 9D95h
start:  di
        call 000Bh
        ld a,20h
        out (10h),a
        call 000Bh
        ld a,80h
        out (10h),a
        ld b,64
row:    call 000Bh
        xor a
        out (11h),a
        djnz row
        ei
        ret
