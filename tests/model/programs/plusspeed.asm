; TI-83 Plus family: sets port 20h to 15 MHz and returns without putting the
; speed back.
        org 9D95h
start:  ld a,1
        out (20h),a
        ret
