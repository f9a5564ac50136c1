// The bytes of boot_rom.asm, one line of the listing per row.
#include "emu/boot_rom.h"

namespace kantelo::emu {

// clang-format off
const std::array<std::uint8_t, 64> kBootRom = {
    0xCD, 0xEF,        // FFC0 reset:  MOV  X,#$EF
    0xBD,              // FFC2         MOV  SP,X
    0x2F, 0x04,        // FFC3         BRA  ready
    0x7D,              // FFC5 jump:   MOV  A,X
    0x1F, 0x00, 0x00,  // FFC6         JMP  [!$0000+X]
    0x8F, 0xBB, 0xF5,  // FFC9 ready:  MOV  $F5,#$BB
    0x8F, 0xAA, 0xF4,  // FFCC         MOV  $F4,#$AA
    0xE8, 0xCC,        // FFCF         MOV  A,#$CC
    0x2E, 0xF4, 0xFD,  // FFD1 open:   CBNE $F4,open
    0xBA, 0xF6,        // FFD4 kick:   MOVW YA,$F6
    0xDA, 0x00,        // FFD6         MOVW $00,YA
    0xE4, 0xF4,        // FFD8         MOV  A,$F4
    0xF8, 0xF5,        // FFDA         MOV  X,$F5
    0xC4, 0xF4,        // FFDC         MOV  $F4,A
    0xF0, 0xE5,        // FFDE         BEQ  jump
    0x8D, 0x00,        // FFE0 block:  MOV  Y,#$00
    0x64, 0xF4,        // FFE2 moved:  CMP  A,$F4
    0xF0, 0xFC,        // FFE4         BEQ  moved
    0x7E, 0xF4,        // FFE6         CMP  Y,$F4
    0xD0, 0xEA,        // FFE8         BNE  kick
    0x7E, 0xF4,        // FFEA wait:   CMP  Y,$F4
    0xD0, 0x0B,        // FFEC         BNE  other
    0xE4, 0xF5,        // FFEE byte:   MOV  A,$F5
    0xCB, 0xF4,        // FFF0         MOV  $F4,Y
    0xD7, 0x00,        // FFF2         MOV  [$00]+Y,A
    0xFC,              // FFF4         INC  Y
    0xD0, 0xF3,        // FFF5         BNE  wait
    0xAB, 0x01,        // FFF7 wrap:   INC  $01
    0xDD,              // FFF9 other:  MOV  A,Y
    0x9C,              // FFFA         DEC  A
    0x2F, 0xE5,        // FFFB         BRA  moved
    0x00,              // FFFD         (unused)
    0xC0, 0xFF,        // FFFE reset vector
};
// clang-format on

}  // namespace kantelo::emu
