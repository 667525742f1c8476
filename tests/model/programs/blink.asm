; Darkens the top-left byte, waits about 60,000 T-states, lightens it again,
; waits as long again and returns.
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
        call long
        ld a,80h
        out (10h),a
        call wait
        xor a
        out (11h),a
        call long
        ei
        ret

long:   ld hl,2300
long1:  dec hl
        ld a,h
        or l
        jr nz,long1
        ret

wait:   push bc
        ld b,3
wait1:  djnz wait1
        pop bc
        ret
