; TI-83 Plus family: clears port 29h, the LCD delay at 6 MHz, and returns
; without putting it back.
        org 9D95h
start:  xor a
        out (29h),a
        ret
