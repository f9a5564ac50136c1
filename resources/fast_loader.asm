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
; group 84, which ends the block. The bytes are sent XOR-chained: each is the byte to store XOR the
; one stored before it in this block (the first, XOR 0), so A always holds the byte just stored,
; and at the block's end the XOR of everything received. The host knows what that must be (the
; block's byte 254): the loader reports A on port 1 with the report mark 0 on port 0. A flipped bit
; anywhere in the block changes it; an even number of flips of one bit position does not.
;
; The host's answer on port 0, echoed before the loader acts on it: 1 = take the next block (the
; stripe bases move on by 255), 2 = this block again (after a bad report), 3 = end. The loader
; starts with a report of its own, answered by 1 for the block at $0100.
;
; Timing: a group takes 38 cycles (compare and wait 5, three XORs and stores 27, the echo 4, INC 2),
; and every fifth one 4 more for the loop's branch: 38.8 on average, about 13 cycles a byte against
; the boot ROM's 25. A byte cannot cost much less: a port read (3) and a store anywhere in RAM (at
; least 5, 6 indexed) per byte, and per handshake a wait (5) and an echo (4). The stores' operands
; are patched for each block ("next"); they are in page 0, so MOVW does it.

0002: 8D 00     ; entry:   MOV  Y,#$00       as at a block's end; the boot ROM starts us with A = 0
0004: C4 F5     ; report:  MOV  $F5,A        the block's check value: the XOR of all it received
0006: CB F4     ;          MOV  $F4,Y        Y = 0: the report mark
0008: E4 F4     ; verdict: MOV  A,$F4        port 0 holds 171-255 (or the kick value 185)
000A: 68 04     ;          CMP  A,#$04
000C: B0 FA     ;          BCS  verdict      until the host answers 1, 2 or 3
000E: C4 F4     ;          MOV  $F4,A        echo the answer
0010: 9C        ;          DEC  A
0011: F0 06     ;          BEQ  next         1: the next block
0013: 9C        ;          DEC  A
0014: F0 29     ;          BEQ  block        2: this block again
0016: 5F C9 FF  ;          JMP  !$FFC9       3: back to the boot ROM, which shows $AA
0019: BA 4A     ; next:    MOVW YA,$4A       the first stripe's base less 171, Y's first value
001B: 7A B6     ;          ADDW YA,$B6       + 255: the next block
001D: DA 4A     ;          MOVW $4A,YA       into the first store of each group
001F: DA 60     ;          MOVW $60,YA
0021: DA 76     ;          MOVW $76,YA
0023: DA 8C     ;          MOVW $8C,YA
0025: DA A2     ;          MOVW $A2,YA
0027: 7A B8     ;          ADDW YA,$B8       the second stripe, 85 bytes on
0029: DA 4F     ;          MOVW $4F,YA
002B: DA 65     ;          MOVW $65,YA
002D: DA 7B     ;          MOVW $7B,YA
002F: DA 91     ;          MOVW $91,YA
0031: DA A7     ;          MOVW $A7,YA
0033: 7A B8     ;          ADDW YA,$B8       the third
0035: DA 56     ;          MOVW $56,YA
0037: DA 6C     ;          MOVW $6C,YA
0039: DA 82     ;          MOVW $82,YA
003B: DA 98     ;          MOVW $98,YA
003D: DA AE     ;          MOVW $AE,YA
003F: E8 00     ; block:   MOV  A,#$00       the XOR chain starts from 0
0041: 8D AB     ;          MOV  Y,#$AB       171: 85 groups bring Y round to 0
0043: 7E F4     ; group0:  CMP  Y,$F4        until port 0 shows this group's number
0045: D0 FC     ;          BNE  group0
0047: 44 F5     ;          EOR  A,$F5        the byte before XOR the one sent: this byte
0049: D6 56 FF  ;          MOV  !$FF56+Y,A   stripe bases as for a block at $0001:
004C: 44 F6     ;          EOR  A,$F6
004E: D6 AB FF  ;          MOV  !$FFAB+Y,A   the first "next" moves them to $0100
0051: 44 F7     ;          EOR  A,$F7
0053: CB F4     ;          MOV  $F4,Y        the echo, once all three ports are read
0055: D6 00 00  ;          MOV  !$0000+Y,A
0058: FC        ;          INC  Y
0059: 7E F4     ; group1:  CMP  Y,$F4
005B: D0 FC     ;          BNE  group1
005D: 44 F5     ;          EOR  A,$F5
005F: D6 56 FF  ;          MOV  !$FF56+Y,A
0062: 44 F6     ;          EOR  A,$F6
0064: D6 AB FF  ;          MOV  !$FFAB+Y,A
0067: 44 F7     ;          EOR  A,$F7
0069: CB F4     ;          MOV  $F4,Y
006B: D6 00 00  ;          MOV  !$0000+Y,A
006E: FC        ;          INC  Y
006F: 7E F4     ; group2:  CMP  Y,$F4
0071: D0 FC     ;          BNE  group2
0073: 44 F5     ;          EOR  A,$F5
0075: D6 56 FF  ;          MOV  !$FF56+Y,A
0078: 44 F6     ;          EOR  A,$F6
007A: D6 AB FF  ;          MOV  !$FFAB+Y,A
007D: 44 F7     ;          EOR  A,$F7
007F: CB F4     ;          MOV  $F4,Y
0081: D6 00 00  ;          MOV  !$0000+Y,A
0084: FC        ;          INC  Y
0085: 7E F4     ; group3:  CMP  Y,$F4
0087: D0 FC     ;          BNE  group3
0089: 44 F5     ;          EOR  A,$F5
008B: D6 56 FF  ;          MOV  !$FF56+Y,A
008E: 44 F6     ;          EOR  A,$F6
0090: D6 AB FF  ;          MOV  !$FFAB+Y,A
0093: 44 F7     ;          EOR  A,$F7
0095: CB F4     ;          MOV  $F4,Y
0097: D6 00 00  ;          MOV  !$0000+Y,A
009A: FC        ;          INC  Y
009B: 7E F4     ; group4:  CMP  Y,$F4
009D: D0 FC     ;          BNE  group4
009F: 44 F5     ;          EOR  A,$F5
00A1: D6 56 FF  ;          MOV  !$FF56+Y,A
00A4: 44 F6     ;          EOR  A,$F6
00A6: D6 AB FF  ;          MOV  !$FFAB+Y,A
00A9: 44 F7     ;          EOR  A,$F7
00AB: CB F4     ;          MOV  $F4,Y
00AD: D6 00 00  ;          MOV  !$0000+Y,A
00B0: FC        ;          INC  Y
00B1: D0 90     ;          BNE  group0       Y = 0 after the block's last group
00B3: 5F 04 00  ;          JMP  !report
00B6: FF 00     ; k255:    (255, from one block to the next)
00B8: 55 00     ; k85:     (85, from one stripe to the next)
