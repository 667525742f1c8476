; TI-83 Plus family: clears the first column of the screen with a fixed
; delay loop between LCD accesses, 95 T-states apart: enough at 6 MHz, too
; soon at 15 MHz. Leaves the CPU speed alone.
        org 9D95h
start:  di
        ld a,20h
        out (10h),a
        call wait
        ld a,80h
        out (10h),a
        call wait
        ld b,64
row:    xor a
        out (11h),a
        call wait
        djnz row
        ei
        ret

; 64 T-states with the call.
wait:   push bc
        ld b,1
wait1:  djnz wait1
        nop
        pop bc
        ret
