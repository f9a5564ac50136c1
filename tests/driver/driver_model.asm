; A stand-in for the Tales of Phantasia / Star Ocean sound driver, for the tests of the driver channel
; and the control panel. Hand-assembled SPC700 code; the tests read the bytes from this listing
; (address, then the bytes in upper-case hex, then the source), so the listing is the program.
;
; What it does, as the PC sees it through the four ports:
;   - A command is new when bit 7 of input port 0 differs from bit 7 of the last byte taken.
;     Port 0 is written last, so ports 1-3 already hold its parameters when it is seen.
;   - It logs every command taken as four bytes [port 0, port 1, port 2, port 3] in a ring of
;     64 entries at $0300-$03FF; COUNT counts the commands taken (mod 256), so entry n of the run
;     is at $0300 + 4 * (n mod 64).
;   - Command 26 (status) is answered on output ports 1-3 with PATTERN, TACT and LOOPS.
;   - It acknowledges by flipping bit 7 of output port 0, DELAY loop turns after taking the
;     command: a real driver takes a while, and the panel's unwaited commands rely on that (a
;     wait that starts after the answer came would wait for a change that already happened).
;
; Timing, in SPC700 cycles after the PC's write of port 0 (the tests' link spends 64 cycles per
; port access): seen within 12 (one turn of the main loop), ports 1-3 latched within 32 (before
; the PC's next access can change them), acknowledged after 103 + 6 * DELAY plus up to 25 (169 to
; 187 measured with DELAY 10). The panel needs the acknowledge after its first read that follows
; the command (80 cycles: the wait's clock read and one access) and before the next command's read
; of port 0 (256: four accesses); with this link DELAY 0 to 22 keeps every test green.
;
; Direct page (the SPC file supplies the values marked "file"):
;   $00 LAST     the last port-0 byte taken
;   $01-$03      the parameters of the command being taken
;   $04 OUT0     output port 0 as last written (file: its first value)
;   $05 RING     offset of the next ring entry (0-252)
;   $06 COUNT    commands taken, mod 256
;   $07 DELAY    turns of the delay loop before the acknowledge (file, 1-255)
;   $08 PATTERN  $09 TACT  $0A LOOPS: the status answers (file)
;
; Entry at $0200 (the SPC file's PC). The PC side has put the snapshot's port bytes on the input
; ports before the song resumes, so the byte in input port 0 then counts as already taken.

0200: E4 F4        start:  mov a,$f4        ; the PC's last port-0 byte is not a command
0202: C4 00                mov $00,a        ; LAST
0204: E4 04                mov a,$04        ; OUT0 from the file
0206: C4 F4                mov $f4,a        ; first value of output port 0

0208: E4 F4        loop:   mov a,$f4        ; 3 cycles
020A: FD                   mov y,a          ; 2  keep the byte
020B: 44 00                eor a,$00        ; 3  against LAST
020D: 10 F9                bpl loop         ; 2/4  bit 7 unchanged: nothing new

020F: CB 00                mov $00,y        ; LAST := the new byte
0211: FA F5 01             mov $01,$f5      ; latch parameter 1
0214: FA F6 02             mov $02,$f6      ; latch parameter 2
0217: FA F7 03             mov $03,$f7      ; latch parameter 3

021A: F8 05                mov x,$05        ; RING
021C: DD                   mov a,y
021D: D5 00 03             mov $0300+x,a    ; entry: port 0
0220: E4 01                mov a,$01
0222: D5 01 03             mov $0301+x,a    ; entry: port 1
0225: E4 02                mov a,$02
0227: D5 02 03             mov $0302+x,a    ; entry: port 2
022A: E4 03                mov a,$03
022C: D5 03 03             mov $0303+x,a    ; entry: port 3
022F: 7D                   mov a,x
0230: 60                   clrc
0231: 88 04                adc a,#$04       ; wraps at 256: 64 entries
0233: C4 05                mov $05,a        ; RING
0235: AB 06                inc $06          ; COUNT

0237: DD                   mov a,y
0238: 28 7F                and a,#$7f       ; the command number
023A: 68 1A                cmp a,#$1a       ; 26: status report?
023C: D0 09                bne hold         ; -> $0247
023E: FA 08 F5             mov $f5,$08      ; output port 1 := PATTERN
0241: FA 09 F6             mov $f6,$09      ; output port 2 := TACT
0244: FA 0A F7             mov $f7,$0a      ; output port 3 := LOOPS

0247: F8 07        hold:   mov x,$07        ; DELAY
0249: 1D           turn:   dec x            ; 2
024A: D0 FD                bne turn         ; 4 -> $0249

024C: E4 04                mov a,$04        ; OUT0
024E: 48 80                eor a,#$80       ; the acknowledge: bit 7 flips
0250: C4 04                mov $04,a
0252: C4 F4                mov $f4,a
0254: 2F B2                bra loop         ; -> $0208
