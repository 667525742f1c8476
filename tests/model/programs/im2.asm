; Runs its own IM 2 handler from a vector table in statVars until three timer
; interrupts were counted, then goes back to IM 1 and returns.
table:  equ 8600h               ; 257 bytes of 87h: any bus byte leads to 8787h
handler: equ 8787h
count:  equ 8590h
        org 9327h
start:  di
        ld hl,table
        ld de,table+1
        ld bc,256
        ld (hl),87h
        ldir
        ld hl,jump
        ld de,handler
        ld bc,3
        ldir
        xor a
        ld (count),a
        ld a,86h
        ld i,a
        im 2
        ei
loop:   ld a,(count)
        cp 3
        jr c,loop
        di
        im 1
        ei
        ret

jump:   jp isr

isr:    push af
        ld a,(count)
        inc a
        ld (count),a
        ld a,08h
        out (3),a
        ld a,0Bh
        out (3),a
        pop af
        ei
        reti
