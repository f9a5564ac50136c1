; Kantelo's boot ROM for the virtual APU: 64 bytes at $FFC0-$FFFF, read while CONTROL bit 7 is set.
; Written for this project from the block-transfer protocol; boot_rom.cpp holds the same bytes, and
; a test checks that the two agree and that each line disassembles to what is written on it.
;
; The protocol, seen from the ROM:
;   ready   show $AA on port 0 and $BB on port 1, wait until port 0 reads $CC.
;   kick    the value on port 0 (the $CC, or a later kick) starts the next step: ports 2/3 give an
;           address, port 1 says what to do with it. All three are read before the kick value is
;           echoed on port 0, because the host may change them as soon as it sees the echo.
;           port 1 = 0: jump to the address, with A = 0 (the DSP loader counts registers from A);
;           port 1 <> 0: receive a block there.
;   block   the byte with index i (0 for the first, then +1 modulo 256) is taken from port 1 when
;           port 0 reads i, stored at address + (number of bytes so far), and acknowledged by
;           echoing i on port 0. Any other new value on port 0 is a kick.
;
; Registers: Y = the next index, X = the value last echoed on port 0 (it stays on port 0 until
; the host writes again, so "unchanged" means "equal to X"). RAM $00/$01 holds the block's
; address; Y indexes from it, and $01 steps when Y wraps, so a block may run across pages and
; be longer than 256 bytes. The ROM touches no other RAM and never the stack: every byte of RAM
; but $00/$01 belongs to the data being loaded.
;
; Port 0 is read twice per decision (CMP X, then CMP Y); that is safe because once port 0 differs
; from the last echo the host leaves it alone until it sees the next echo.
;
; $FFC9 is a fixed entry point: programs return there to hand the APU back to the ROM.

FFC0: CD EF     ; reset:  MOV  X,#$EF        stack at $01EF for the programs started later
FFC2: BD        ;         MOV  SP,X
FFC3: 2F 04     ;         BRA  ready
FFC5: 5D        ; jump:   MOV  X,A           A = 0 here (port 1 read 0), so X = 0
FFC6: 1F 00 00  ;         JMP  [!$0000+X]    to the address in $00/$01, with A = 0
FFC9: 8F BB F5  ; ready:  MOV  $F5,#$BB        port 1 first: once port 0 reads $AA, both are there
FFCC: 8F AA F4  ;         MOV  $F4,#$AA
FFCF: E8 CC     ;         MOV  A,#$CC
FFD1: 2E F4 FD  ; open:   CBNE $F4,open      until port 0 reads $CC
FFD4: BA F6     ; kick:   MOVW YA,$F6        YA = the address in ports 2 (low) and 3 (high)
FFD6: DA 00     ;         MOVW $00,YA
FFD8: F8 F4     ;         MOV  X,$F4         the kick value
FFDA: E4 F5     ;         MOV  A,$F5         port 1: 0 = jump, else a block
FFDC: D8 F4     ;         MOV  $F4,X         echo the kick value (flags still from port 1)
FFDE: F0 E5     ;         BEQ  jump
FFE0: 8D 00     ; block:  MOV  Y,#$00        the first index
FFE2: 2F 0D     ;         BRA  wait
FFE4: E4 F5     ; byte:   MOV  A,$F5         the data byte, already on port 1 when its index came
FFE6: D7 00     ;         MOV  [$00]+Y,A
FFE8: F8 F4     ;         MOV  X,$F4         X = the index just taken ...
FFEA: D8 F4     ;         MOV  $F4,X         ... and its echo
FFEC: FC        ;         INC  Y
FFED: D0 02     ;         BNE  wait
FFEF: AB 01     ;         INC  $01           Y wrapped: the next 256 bytes lie one page higher
FFF1: 3E F4     ; wait:   CMP  X,$F4
FFF3: F0 FC     ;         BEQ  wait          port 0 unchanged
FFF5: 7E F4     ;         CMP  Y,$F4
FFF7: F0 EB     ;         BEQ  byte          the next index
FFF9: 2F D9     ;         BRA  kick          any other value
FFFB: 00 00 00  ;         (unused)
FFFE: C0 FF     ;         (the reset vector: $FFC0)
