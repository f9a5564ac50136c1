; The verifier (resource VERIFY): proves what the APU holds after an upload, before the song is
; started. It sums a stretch of page 0 and the whole pages after it, reports each sum over the
; ports, reads back the 128 DSP registers, and gives the APU back to the boot ROM. The build embeds
; the bytes of this listing; a test checks that every line disassembles to what is written on it.
;
; Where it runs: the upload sends it through the boot ROM, after everything else, to 67 bytes the
; song does not need (a free run of its own, else the boot stub's place, which the stub's bytes then
; take back), and jumps there. It runs at any address: its branches are relative. It writes no RAM
; but $00/$01, the boot ROM's own pointer, which the stub restores from its operands; it uses no
; stack. So its own bytes are summed with the rest, and the host expects them there.
;
; <name> stands for a byte patched for each run:
;   <low>, <high>,    the first report covers base + start to base + $FF (base = high:low),
;   <start>           reached with Y running from start up to its wrap: for $0002-$00EF (page 0 less the boot ROM's pointer
;                     and the I/O registers) base is $FFF0 and start $12, the addresses wrapping.
;   <count>           256 less the number of reports: the first one, then the pages $0100, $0200 ...
;                     on, one each.
;
; The sum of a report: A := 0 and carry := 0; for each byte, A := A XOR byte, then A and the carry
; rotated left as nine bits (ROL A). Each step undoes itself for a known byte, so one byte changed
; anywhere always changes the nine bits at the end. A byte's place turns its bits by one more for
; each byte after it, so two unequal bytes swapped show too, unless their distance is a multiple of
; 3 (the turns come round every 9); any other damage slips through about once in 512 reports. Port
; 1 gets A, port 2 the carry (0 or 1).
;
; The handshake: the report's number X on port 0, after ports 1 and 2, stays there until the host
; writes the same X to port 0. Port 0 held the boot ROM's kick value and then the host's last
; answer, never the next X, so no report passes unseen and none is taken as answered early. The
; reports count X up from <count> to $FF, the DSP registers from 0 to $7F: register r's value on
; port 1, r on port 0, answered the same way.
;
; Timing: 14 cycles a byte (EOR 6, ROL 2, INC 2, BNE 4), some 3,600 a page, 0.92 s for all of RAM
; at 1.024 MHz; a DSP register takes some 25 cycles and the host's answer.
;
; Reading the RAM under the boot ROM needs the ROM switched out (CONTROL bit 7 clear); that also
; stops the timers, which the boot stub sets up again. The ROM goes back in before the jump to it.

0000: 8F 00 F1  ; start:  MOV  $F1,#$00       CONTROL: the RAM at $FFC0-$FFFF readable
0003: 8F F0 00  ;         MOV  $00,#<low>     the first report's base, low byte
0006: 8F FF 01  ;         MOV  $01,#<high>    and high byte
0009: 8D 12     ;         MOV  Y,#<start>
000B: CD 00     ;         MOV  X,#<count>
000D: E8 00     ; page:   MOV  A,#$00
000F: 60        ;         CLRC
0010: 57 00     ; sum:    EOR  A,[$00]+Y
0012: 3C        ;         ROL  A
0013: FC        ;         INC  Y
0014: D0 FA     ;         BNE  sum            up to the page's last byte
0016: C4 F5     ;         MOV  $F5,A          the sum's eight bits
0018: E8 00     ;         MOV  A,#$00
001A: 3C        ;         ROL  A              and its ninth, the carry
001B: C4 F6     ;         MOV  $F6,A
001D: D8 F4     ;         MOV  $F4,X          the report's number, last
001F: 3E F4     ; answer: CMP  X,$F4
0021: D0 FC     ;         BNE  answer         until the host writes it back
0023: CB 00     ;         MOV  $00,Y          Y = 0: the next page from its first byte
0025: AB 01     ;         INC  $01
0027: D0 02     ;         BNE  more
0029: AB 01     ;         INC  $01            the first report's base was in page $FF: page 0 is done
002B: 3D        ; more:   INC  X
002C: D0 DF     ;         BNE  page           X = 0 after the last report
002E: D8 F2     ; dsp:    MOV  $F2,X          register X
0030: E4 F3     ;         MOV  A,$F3          (reading a register changes nothing)
0032: C4 F5     ;         MOV  $F5,A
0034: D8 F4     ;         MOV  $F4,X
0036: 3E F4     ; dspack: CMP  X,$F4
0038: D0 FC     ;         BNE  dspack
003A: 3D        ;         INC  X
003B: 10 F1     ;         BPL  dsp            registers $00-$7F
003D: 8F 80 F1  ;         MOV  $F1,#$80       the boot ROM back in
0040: 5F C9 FF  ;         JMP  !$FFC9         its ready entry: $AA/$BB, and the next transfer
