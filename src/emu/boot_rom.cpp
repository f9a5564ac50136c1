// The bytes of boot_rom.asm, one line of the listing per row.
#include "emu/boot_rom.h"

namespace kantelo::emu {

// clang-format off
const std::array<std::uint8_t, 64> kBootRom = {
    0xCD, 0xEF,        // FFC0 reset:  MOV  X,#$EF
    0xBD,              // FFC2         MOV  SP,X
    0x2F, 0x04,        // FFC3         BRA  ready
    0x5D,              // FFC5 jump:   MOV  X,A
    0x1F, 0x00, 0x00,  // FFC6         JMP  [!$0000+X]
    0x8F, 0xBB, 0xF5,  // FFC9 ready:  MOV  $F5,#$BB
    0x8F, 0xAA, 0xF4,  // FFCC         MOV  $F4,#$AA
    0xE8, 0xCC,        // FFCF         MOV  A,#$CC
    0x2E, 0xF4, 0xFD,  // FFD1 open:   CBNE $F4,open
    0xBA, 0xF6,        // FFD4 kick:   MOVW YA,$F6
    0xDA, 0x00,        // FFD6         MOVW $00,YA
    0xF8, 0xF4,        // FFD8         MOV  X,$F4
    0xE4, 0xF5,        // FFDA         MOV  A,$F5
    0xD8, 0xF4,        // FFDC         MOV  $F4,X
    0xF0, 0xE5,        // FFDE         BEQ  jump
    0x8D, 0x00,        // FFE0 block:  MOV  Y,#$00
    0x2F, 0x0D,        // FFE2         BRA  wait
    0xE4, 0xF5,        // FFE4 byte:   MOV  A,$F5
    0xD7, 0x00,        // FFE6         MOV  [$00]+Y,A
    0xF8, 0xF4,        // FFE8         MOV  X,$F4
    0xD8, 0xF4,        // FFEA         MOV  $F4,X
    0xFC,              // FFEC         INC  Y
    0xD0, 0x02,        // FFED         BNE  wait
    0xAB, 0x01,        // FFEF         INC  $01
    0x3E, 0xF4,        // FFF1 wait:   CMP  X,$F4
    0xF0, 0xFC,        // FFF3         BEQ  wait
    0x7E, 0xF4,        // FFF5         CMP  Y,$F4
    0xF0, 0xEB,        // FFF7         BEQ  byte
    0x2F, 0xD9,        // FFF9         BRA  kick
    0x00, 0x00, 0x00,  // FFFB         (unused)
    0xC0, 0xFF,        // FFFE reset vector
};
// clang-format on

}  // namespace kantelo::emu
