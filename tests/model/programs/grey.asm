; Shows four bit planes in turn, ten grey cycles, then clears the screen and
; returns. Byte columns hold the levels 0,1,2,3,4,0,1,2,3,4,0,1: a byte is
; dark in plane k when its level is above k, so it is dark in `level` planes.
        org 9327h
start:  di
        ld a,07h                ; column auto-increment
        out (10h),a
        call wait
        ld d,40                 ; planes to show
next:   ld a,d
        and 3
        ld e,a
        call draw
        dec d
        jr nz,next
        ld e,4                  ; no level is above 4: a clear screen
        call draw
        ld a,05h                ; back to row auto-increment
        out (10h),a
        call wait
        ei
        ret

; Draws plane E row by row.
draw:   ld b,80h
row:    ld a,b
        out (10h),a
        call wait
        ld a,20h
        out (10h),a
        call wait
        ld hl,levels
        ld c,12
col:    ld a,e
        cp (hl)                 ; carry when E is below the level
        sbc a,a                 ; FFh on carry, else 00h
        out (11h),a
        call wait
        inc hl
        dec c
        jr nz,col
        inc b
        ld a,b
        cp 0C0h
        jr nz,row
        ret

wait:   push bc
        ld b,3
wait1:  djnz wait1
        pop bc
        ret

levels: db 0,1,2,3,4,0,1,2,3,4,0,1
