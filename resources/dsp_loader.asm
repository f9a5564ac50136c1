; The DSP loader (resource DSP): sets the 128 DSP registers from the host, one per handshake, then
; gives the APU back to the boot ROM. The build embeds the bytes of this listing, which the upload
; sends unchanged; a test checks that every line disassembles to what is written on it.
;
; It is the first block of a load: the upload sends it to $0002, where InitSPC700 opens the transfer,
; and jumps there. Addresses are those it runs at, and it must run there: its branch back to the
; boot ROM is relative. The later RAM transfer overwrites it.
;
; The handshake for register r = $00..$7F: the host puts the value on port 1, then r on port 0; the
; loader stores port 1 into register r once port 0 reads r, and echoes r on port 0. Port 0 holds
; the jump's kick value (17) at first and then the last index sent, never the one awaited, so the
; wait cannot pass early.

0002: C4 F2     ; next:   MOV  $F2,A         select register A: the boot ROM jumps here with A = 0
0004: 64 F4     ; wait:   CMP  A,$F4
0006: D0 FC     ;         BNE  wait          until the host shows this register's index on port 0
0008: FA F5 F3  ;         MOV  $F3,$F5       the value, on port 1 before the index came
000B: C4 F4     ;         MOV  $F4,A         the echo: the host may send the next register
000D: BC        ;         INC  A
000E: 10 F2     ;         BPL  next          registers $00-$7F; A = $80 ends the loop
0010: 2F B7     ;         BRA  $FFC9         the boot ROM's ready entry: it shows $AA/$BB, and the RAM follows
