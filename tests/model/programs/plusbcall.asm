; TI-83 Plus family: a B_CALL into the OS, which the model does not stand in for.
        org 9D95h
start:  rst 28h
        dw 4540h
        ret
