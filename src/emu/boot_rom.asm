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
; Timing: a byte takes 25 cycles when the host has the next index on port 0 by the time the ROM
; looks (wait, then byte: 3 + 2 + 3 + 4 + 7 + 2 + 4). A host that keeps up therefore sets the pace
; of a transfer by this loop alone, so the loop is kept to these seven instructions; everything
; else (a host that lags, a kick, a page step) leaves it for the slow path through "moved".
;
; Registers: Y = the next index. A holds the value last echoed on port 0 wherever the ROM waits for
; port 0 to move on ("moved"); it stays on port 0 until the host writes again, so "unchanged" means
; "equal to A". Inside a block the last echo is Y - 1; the fast loop does not keep it, and "other"
; works it out when the loop falls through. Before a block's first byte it is the kick value, so a
; kick that follows at once (an empty block) is told apart from index 0 whatever its value.
; RAM $00/$01 holds the block's address; Y indexes from it, and $01 steps when Y wraps, so a block
; may run across pages and be longer than 256 bytes. The ROM touches no other RAM and never the
; stack: every byte of RAM but $00/$01 belongs to the data being loaded.
;
; Port 0 is read twice per decision (unchanged?, then the index?); that is safe because once port 0
; differs from the last echo the host leaves it alone until it sees the next echo.
;
; $FFC9 is a fixed entry point: programs return there to hand the APU back to the ROM. $FFC0, the
; reset vector's target, is one too: a jump there restarts the ROM as a reset would.

FFC0: CD EF     ; reset:  MOV  X,#$EF        stack at $01EF for the programs started later
FFC2: BD        ;         MOV  SP,X
FFC3: 2F 04     ;         BRA  ready
FFC5: 7D        ; jump:   MOV  A,X           X = 0 (port 1 read 0), and A = 0 for the program
FFC6: 1F 00 00  ;         JMP  [!$0000+X]    to the address in $00/$01
FFC9: 8F BB F5  ; ready:  MOV  $F5,#$BB      port 1 first: once port 0 reads $AA, both are there
FFCC: 8F AA F4  ;         MOV  $F4,#$AA
FFCF: E8 CC     ;         MOV  A,#$CC
FFD1: 2E F4 FD  ; open:   CBNE $F4,open      until port 0 reads $CC
FFD4: BA F6     ; kick:   MOVW YA,$F6        YA = the address in ports 2 (low) and 3 (high)
FFD6: DA 00     ;         MOVW $00,YA
FFD8: E4 F4     ;         MOV  A,$F4         the kick value
FFDA: F8 F5     ;         MOV  X,$F5         port 1: 0 = jump, else a block
FFDC: C4 F4     ;         MOV  $F4,A         echo the kick value (flags still from port 1)
FFDE: F0 E5     ;         BEQ  jump
FFE0: 8D 00     ; block:  MOV  Y,#$00        the first index; A = the kick value, the last echo
FFE2: 64 F4     ; moved:  CMP  A,$F4
FFE4: F0 FC     ;         BEQ  moved         port 0 unchanged
FFE6: 7E F4     ;         CMP  Y,$F4
FFE8: D0 EA     ;         BNE  kick          a new value that is not the next index
FFEA: 7E F4     ; wait:   CMP  Y,$F4
FFEC: D0 0B     ;         BNE  other         not there yet (or a kick: "moved" tells)
FFEE: E4 F5     ; byte:   MOV  A,$F5         the data byte, already on port 1 when its index came
FFF0: CB F4     ;         MOV  $F4,Y         the echo: the host may send the next byte
FFF2: D7 00     ;         MOV  [$00]+Y,A
FFF4: FC        ;         INC  Y
FFF5: D0 F3     ;         BNE  wait
FFF7: AB 01     ; wrap:   INC  $01           Y wrapped: the next 256 bytes lie one page higher
FFF9: DD        ; other:  MOV  A,Y           A = the last echo, Y - 1
FFFA: 9C        ;         DEC  A
FFFB: 2F E5     ;         BRA  moved
FFFD: 00        ;         (unused)
FFFE: C0 FF     ;         (the reset vector: $FFC0)
