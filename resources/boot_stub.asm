; The boot stub (resource BOOT): the last program of a load, which hands the APU back to the song in
; the state its snapshot recorded. The build embeds the bytes of this listing; a test checks that
; every line disassembles to what is written on it and that src/spc/boot_stub.h names the same bytes.
;
; The image preparation (prepare_image.cpp) patches a copy for each load and puts its first 77 bytes
; into 77 bytes of the song's RAM that nothing will miss (a free run of equal bytes, or the echo
; buffer), so the stub arrives with the rest of RAM; the upload then jumps there through the boot
; ROM. The stub stays in those bytes while the song plays on.
;
; Addresses are offsets within the template: the stub runs wherever it lands, since its only branches
; are relative. Branch targets are offsets too.
;
; <name> stands for a byte patched at load; the hex column shows the template's placeholder there,
; which no load keeps:
;   <$xx>           the snapshot's RAM byte $xx. RAM is sent from $0002 to $00EF and from $0100 on:
;                   $00/$01 hold the boot ROM's pointer meanwhile, and the I/O registers at $F0-$FF
;                   are no RAM, so the stub sets those it can.
;   <FLG>, <KON>    the file's DSP registers $6C and $4C. The DSP loader loaded them as $60 (muted,
;                   no echo writes) and $00: echo writes during the upload would overwrite RAM being
;                   sent, and a key-on acts when written, so the loader's would start the voices
;                   before their samples are in RAM.
;   <SP-3>          the song's stack pointer less 3: the preparation put the return frame (PCH, PCL,
;                   PSW) at SP, SP-1 and SP-2, as a push would have.
;   <A>, <Y>, <X>   the song's registers.
;
; What the stub does not bring back: the output ports (the song resumes with the hand-over mark, a
; value 0-15, on port 0 and what
; the boot ROM left on ports 1-3), TEST ($F0), the two plain registers $F8/$F9, the timers' counters
; (cleared) and their hidden 8-bit stage, and the S-DSP's inner state (envelopes, sample positions)
; beyond its registers.

0000: 8F 00 00  ; start:  MOV  $00,#<$00>       the boot ROM is done with its pointer: the song's bytes
0003: 8F 00 01  ;         MOV  $01,#<$01>       go back
0006: 8F FF FC  ;         MOV  $FC,#<$FC>       the timer targets, before CONTROL starts the timers
0009: 8F FF FB  ;         MOV  $FB,#<$FB>
000C: 8F 4F FA  ;         MOV  $FA,#<$FA>
000F: 8F 31 F1  ;         MOV  $F1,#<$F1>       CONTROL: the song's timers start from zero, and the ROM
                ;                               stays or makes way for the RAM under it. Before the
                ;                               ready mark, so its port-clearing bits cannot wipe what
                ;                               the host writes after it.
0012: CD 53     ;         MOV  X,#$53           the ready mark (kStubReady), a value the boot ROM's last
0014: D8 F4     ;         MOV  $F4,X            echo (the kick, 1) is not: the host now writes the
                ;                               snapshot's port bytes, port 0 first
0016: E4 F4     ; port0:  MOV  A,$F4
0018: 68 00     ;         CMP  A,#<$F4>         each port as the song last read it; the host never
001A: D0 FA     ;         BNE  port0            changes a port once it holds its value, so one pass
001C: E4 F5     ; port1:  MOV  A,$F5            over the four suffices
001E: 68 00     ;         CMP  A,#<$F5>
0020: D0 FA     ;         BNE  port1
0022: E4 F6     ; port2:  MOV  A,$F6
0024: 68 00     ;         CMP  A,#<$F6>
0026: D0 FA     ;         BNE  port2
0028: E4 F7     ; port3:  MOV  A,$F7
002A: 68 00     ;         CMP  A,#<$F7>
002C: D0 FA     ;         BNE  port3
002E: E4 FD     ;         MOV  A,$FD            reading a counter clears it: the song sees no ticks from
0030: BA FE     ;         MOVW YA,$FE           the time the host took (a word read clears $FE and $FF)
0032: C4 F4     ;         MOV  $F4,A            the hand-over mark: port 0 leaves $53 for a counter's
                ;                               value, 0-15. Nothing after this can wait, so the host
                ;                               takes it as the song's resumption.
0034: 8F 6C F2  ;         MOV  $F2,#$6C
0037: 8F 00 F3  ;         MOV  $F3,#<FLG>       FLG: mute and echo writes as the song had them (the
                ;                               upload reads this byte, kStubFileFlg, for its echo bit)
003A: 8F 4C F2  ;         MOV  $F2,#$4C
003D: 8F 00 F3  ;         MOV  $F3,#<KON>       KON: the voices the song was keying on start now
0040: 8F 7F F2  ;         MOV  $F2,#<$F2>       the DSP register the song had selected, after the two above
0043: CD F5     ;         MOV  X,#<SP-3>        the stack pointer below the return frame
0045: BD        ;         MOV  SP,X
0046: E8 FF     ;         MOV  A,#<A>
0048: 8D 00     ;         MOV  Y,#<Y>
004A: CD 00     ;         MOV  X,#<X>           X last: it carried the stack pointer
004C: 7F        ;         RETI                  pops PSW, then PC: the song runs on with its own flags
                ;                               (the loads above set N and Z). No interrupt is wired in
                ;                               the APU; RETI is the one instruction that restores PSW
                ;                               and PC together.
004D: 00 00 00  ;         (padding: the template is 80 bytes, and these three never go into RAM)
