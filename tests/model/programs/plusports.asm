; TI-83 Plus family: reads ports 02 (right after an LCD command, while the
; driver is busy), 03, 04, 06, 07 and 20, and shows each value as the first
; byte of a screen row: rows 0 to 5 of column 0. Leaves the screen as it is.
        org 9D95h
start:  di
        call 000Bh
        ld a,20h
        out (10h),a
        call 000Bh
        ld a,80h
        out (10h),a
        in a,(2)
        call show
        in a,(3)
        call show
        in a,(4)
        call show
        in a,(6)
        call show
        in a,(7)
        call show
        in a,(20h)
        call show
        ei
        ret

; Sends A to the LCD once the driver is ready.
show:   call 000Bh
        out (11h),a
        ret
