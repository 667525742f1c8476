; Halts with interrupts off: nothing can wake the CPU.
        org 9327h
start:  di
        halt
        ret
