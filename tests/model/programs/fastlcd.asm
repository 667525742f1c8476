; Sets the address with delays, then writes three bytes back to back: the
; second and third come too soon for the driver.
        org 9327h
start:  di
        ld a,80h
        out (10h),a
        call wait
        ld a,20h
        out (10h),a
        call wait
        ld a,0FFh
        out (11h),a
        out (11h),a
        out (11h),a
        call wait
        ei
        ret

wait:   push bc
        ld b,3
wait1:  djnz wait1
        pop bc
        ret
