; Counts down for about 30 ms with interrupts on, then returns: the OS
; interrupt handler runs in between.
        org 9327h
start:  ld bc,7000
loop:   dec bc
        ld a,b
        or c
        jr nz,loop
        ret
