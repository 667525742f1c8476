; Reads the keypad right after selecting the group: too early for the lines
; to settle. Returns after one read.
        org 9327h
start:  di
        ld a,0FDh
        out (1),a
        in a,(1)
        ld a,0FFh
        out (1),a
        ei
        ret
