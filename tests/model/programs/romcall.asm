; Calls the OS to clear the screen.
        org 9327h
start:  call 4755h
        ret
