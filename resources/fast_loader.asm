; The fast loader (resource FAST): an opt-in second transfer that takes the RAM from $0100 to $FFFF
; three bytes per handshake, in checked blocks, where the boot ROM takes one byte per handshake and
; checks nothing. The build embeds the bytes of this listing; a test checks that every line
; disassembles to what is written on it.
;
; Where it runs: the upload sends it through the boot ROM to $0002 after the DSP loader and jumps
; there (A = 0). It uses no RAM but its own bytes and never the stack, so every byte it receives
; stays as sent. When the host says "end" it goes back to the boot ROM's ready entry, and the host
; then sends the low RAM $0002-$00EF through the boot ROM as the plain upload does, over the loader.
;
; A block is 255 bytes, 85 groups of three. The RAM from $0100 is 256 such blocks (65,280 bytes):
; block k starts at $0100 + 255 k, and the last one ends at $FFFF. Group g of a block carries the
; block's bytes g, 85 + g and 170 + g (three stripes of 85), so that one index, Y, serves all three
; stores and a group needs one INC.
;
; The handshake for group g: the host puts three bytes on ports 1-3, then 171 + g on port 0; the
; loader takes them when port 0 reads Y = 171 + g, echoes Y, and counts Y up. Y wraps to 0 after
; group 84, which ends the block. Every state the host awaits stays on port 0 until the host
; answers it: a group's echo until the next group's number, the report until the verdict, the
; verdict's echo until the first group. The last group's echo alone is replaced at once (by the
; report), so for that group the host awaits the report instead.
;
; The check is a chain keyed on position. The bytes are sent XOR-chained: each is the byte to store
; XOR the chain value before it, so A holds the byte just stored; before each group the loader adds
; the group's number and 1 to A (ADC with port 0, which reads Y then, the carry set by the CMP
; that found it), so the chain value moves on by a different step at each position. The host
; works out the same chain; the loader reports A at the block's end on port 1 with the report
; mark 0 on port 0. Every step is one-to-one, so any one byte received wrong changes the report.
; Unlike a plain XOR of what was received, the report also changes when groups come swapped, in
; the wrong place, or mixed with the next group's bytes (ports 1-3 overwritten before the loader
; took them), except by chance: one in 256.
;
; The host's answer on port 0, echoed before the loader acts on it: 1 = take the next block (the
; stripe bases move on by 255), 2 = this block again (after a bad report), 3 = end. The loader
; starts with a report of its own, answered by 1 for the block at $0100.
;
; Timing: a group takes 41 cycles (compare and wait 5, the chain step 3, three XORs and stores 27,
; the echo 4, INC 2), and every fifth one 4 more for the loop's branch: 41.8 on average, about 14
; cycles a byte against the boot ROM's 25. A byte cannot cost much less: a port read (3) and a store
; anywhere in RAM (at least 5, 6 indexed) per byte, and per handshake a wait (5) and an echo (4).
; The stores' operands are patched for each block ("next"); they are in page 0, so MOVW does it.

0002: 8D 00     ; entry:   MOV  Y,#$00       as at a block's end; the boot ROM starts us with A = 0
0004: C4 F5     ; report:  MOV  $F5,A        the block's check value: the chain's last value
0006: CB F4     ;          MOV  $F4,Y        Y = 0: the report mark
0008: E4 F4     ; verdict: MOV  A,$F4        port 0 holds 171-255 (or the kick value 195)
000A: 68 04     ;          CMP  A,#$04
000C: B0 FA     ;          BCS  verdict      until the host answers 1, 2 or 3
000E: C4 F4     ;          MOV  $F4,A        echo the answer
0010: 9C        ;          DEC  A
0011: F0 06     ;          BEQ  next         1: the next block
0013: 9C        ;          DEC  A
0014: F0 29     ;          BEQ  block        2: this block again
0016: 5F C9 FF  ;          JMP  !$FFC9       3: back to the boot ROM, which shows $AA
0019: BA 4C     ; next:    MOVW YA,$4C       the first stripe's base less 171, Y's first value
001B: 7A C0     ;          ADDW YA,$C0       + 255: the next block
001D: DA 4C     ;          MOVW $4C,YA       into the first store of each group
001F: DA 64     ;          MOVW $64,YA
0021: DA 7C     ;          MOVW $7C,YA
0023: DA 94     ;          MOVW $94,YA
0025: DA AC     ;          MOVW $AC,YA
0027: 7A C2     ;          ADDW YA,$C2       the second stripe, 85 bytes on
0029: DA 51     ;          MOVW $51,YA
002B: DA 69     ;          MOVW $69,YA
002D: DA 81     ;          MOVW $81,YA
002F: DA 99     ;          MOVW $99,YA
0031: DA B1     ;          MOVW $B1,YA
0033: 7A C2     ;          ADDW YA,$C2       the third
0035: DA 58     ;          MOVW $58,YA
0037: DA 70     ;          MOVW $70,YA
0039: DA 88     ;          MOVW $88,YA
003B: DA A0     ;          MOVW $A0,YA
003D: DA B8     ;          MOVW $B8,YA
003F: E8 00     ; block:   MOV  A,#$00       the chain starts from 0
0041: 8D AB     ;          MOV  Y,#$AB       171: 85 groups bring Y round to 0
0043: 7E F4     ; group0:  CMP  Y,$F4        until port 0 shows this group's number
0045: D0 FC     ;          BNE  group0
0047: 84 F4     ;          ADC  A,$F4        the chain moves on by Y + 1 (the CMP set C)
0049: 44 F5     ;          EOR  A,$F5        XOR the byte sent: the byte to store
004B: D6 56 FF  ;          MOV  !$FF56+Y,A   stripe bases as for a block at $0001:
004E: 44 F6     ;          EOR  A,$F6
0050: D6 AB FF  ;          MOV  !$FFAB+Y,A   the first "next" moves them to $0100
0053: 44 F7     ;          EOR  A,$F7
0055: CB F4     ;          MOV  $F4,Y        the echo, once all three ports are read
0057: D6 00 00  ;          MOV  !$0000+Y,A
005A: FC        ;          INC  Y
005B: 7E F4     ; group1:  CMP  Y,$F4
005D: D0 FC     ;          BNE  group1
005F: 84 F4     ;          ADC  A,$F4
0061: 44 F5     ;          EOR  A,$F5
0063: D6 56 FF  ;          MOV  !$FF56+Y,A
0066: 44 F6     ;          EOR  A,$F6
0068: D6 AB FF  ;          MOV  !$FFAB+Y,A
006B: 44 F7     ;          EOR  A,$F7
006D: CB F4     ;          MOV  $F4,Y
006F: D6 00 00  ;          MOV  !$0000+Y,A
0072: FC        ;          INC  Y
0073: 7E F4     ; group2:  CMP  Y,$F4
0075: D0 FC     ;          BNE  group2
0077: 84 F4     ;          ADC  A,$F4
0079: 44 F5     ;          EOR  A,$F5
007B: D6 56 FF  ;          MOV  !$FF56+Y,A
007E: 44 F6     ;          EOR  A,$F6
0080: D6 AB FF  ;          MOV  !$FFAB+Y,A
0083: 44 F7     ;          EOR  A,$F7
0085: CB F4     ;          MOV  $F4,Y
0087: D6 00 00  ;          MOV  !$0000+Y,A
008A: FC        ;          INC  Y
008B: 7E F4     ; group3:  CMP  Y,$F4
008D: D0 FC     ;          BNE  group3
008F: 84 F4     ;          ADC  A,$F4
0091: 44 F5     ;          EOR  A,$F5
0093: D6 56 FF  ;          MOV  !$FF56+Y,A
0096: 44 F6     ;          EOR  A,$F6
0098: D6 AB FF  ;          MOV  !$FFAB+Y,A
009B: 44 F7     ;          EOR  A,$F7
009D: CB F4     ;          MOV  $F4,Y
009F: D6 00 00  ;          MOV  !$0000+Y,A
00A2: FC        ;          INC  Y
00A3: 7E F4     ; group4:  CMP  Y,$F4
00A5: D0 FC     ;          BNE  group4
00A7: 84 F4     ;          ADC  A,$F4
00A9: 44 F5     ;          EOR  A,$F5
00AB: D6 56 FF  ;          MOV  !$FF56+Y,A
00AE: 44 F6     ;          EOR  A,$F6
00B0: D6 AB FF  ;          MOV  !$FFAB+Y,A
00B3: 44 F7     ;          EOR  A,$F7
00B5: CB F4     ;          MOV  $F4,Y
00B7: D6 00 00  ;          MOV  !$0000+Y,A
00BA: FC        ;          INC  Y
00BB: D0 86     ;          BNE  group0       Y = 0 after the block's last group
00BD: 5F 04 00  ;          JMP  !report
00C0: FF 00     ; k255:    (255, from one block to the next)
00C2: 55 00     ; k85:     (85, from one stripe to the next)
