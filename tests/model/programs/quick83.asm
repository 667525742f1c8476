; Calls 000Bh, the TI-83 Plus family's LCD_BUSY_QUICK, which the TI-83's ROM
; does not have.
        org 9327h
start:  call 000Bh
        ret
