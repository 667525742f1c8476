; TI-83 Plus family: starts crystal timer 1 counting at 2048 Hz, again and
; again, and returns with it still running.
        org 9D95h
start:  ld a,45h
        out (30h),a
        ld a,01h
        out (31h),a
        ld a,0FFh
        out (32h),a
        ret
