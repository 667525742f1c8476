; Writes into system RAM that is not a scratch buffer, and into ROM.
        org 9327h
start:  ld a,42h
        ld (8000h),a
        ld (4000h),a
        ld (8E29h),a
        ld (0FFFAh),a           ; the OS's stack frame above the return address
        ld (0FE6Fh),a
        ret
