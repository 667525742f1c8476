; Forgets to restore IY.
        org 9327h
start:  ld iy,1234h
        ret
