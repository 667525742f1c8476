; Polls group FDh until Enter is held, then returns.
        org 9327h
start:  di
loop:   ld a,0FDh
        out (1),a
        nop
        nop
        in a,(1)
        bit 0,a
        jr nz,loop
        ld a,0FFh
        out (1),a
        ei
        ret
