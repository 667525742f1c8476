; Never ends.
        org 9327h
start:  di
loop:   jr loop
