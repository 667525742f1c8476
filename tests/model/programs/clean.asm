; Fills the screen with a pattern, clears it again, and returns with the
; calculator as it was found. Every LCD access is followed by a delay.
        org 9327h
start:  di
        ld e,0AAh
        call fill
        ld e,0
        call fill
        ei
        ret

; Writes E to all 768 bytes, column by column, with row auto-increment.
fill:   ld c,20h
column: ld a,c
        out (10h),a
        call wait
        ld a,80h
        out (10h),a
        call wait
        ld b,64
row:    ld a,e
        out (11h),a
        call wait
        djnz row
        inc c
        ld a,c
        cp 2Ch
        jr nz,column
        ret

; 89 T-states with the call: more than the driver's 60.
wait:   push bc
        ld b,3
wait1:  djnz wait1
        pop bc
        ret
