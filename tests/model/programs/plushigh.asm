; TI-83 Plus family: jumps to RAM page 0 at C000h, where no code may run.
        org 9D95h
start:  jp 0C000h
