; Waits for three timer interrupts with HALT, then returns.
        org 9327h
start:  ei
        halt
        halt
        halt
        ret
