; Changes IY and keeps interrupts on: the OS handler would run with a bad IY.
        org 9327h
start:  ld iy,0
loop:   jr loop
