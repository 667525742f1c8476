; TI-83 Plus family: maps RAM page 1 (the page in bank B, port 07) into bank
; A as well, writes through it to saveSScreen (86ECh, seen at 46ECh), checks
; the byte arrived, puts bank A back, and writes once outside the memory it
; may use (5000h is 9000h of RAM page 1). A lost byte ends in a B_CALL.
        org 9D95h
start:  in a,(6)
        ld c,a
        in a,(7)
        out (6),a
        ld a,5Ah
        ld (46ECh),a
        ld (5000h),a
        ld a,c
        out (6),a
        ld a,(86ECh)
        cp 5Ah
        ret z
        rst 28h
