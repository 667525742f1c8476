#include "ti83model/models.h"

#include <algorithm>

namespace ti83 {
namespace {

// TI-83 ROM calls (ti83asm.inc); on the Plus family the OS is reached by
// RST 28h (B_CALL).
constexpr RomCall kTi83RomCalls[] = {
    {0x4755, "_ClrLCDFull"},  {0x475D, "_ClrScrnFull"}, {0x4765, "_ClrTxtShd"},
    {0x4775, "_HomeUp"},      {0x4014, "_GetCSC"},      {0x4B9C, "_GrBufCpy"},
    {0x4795, "_runIndicOff"}, {0x4791, "_runIndicOn"},  {0x4066, "_lcd_busy"},
};
constexpr RomCall kPlusRomCalls[] = {{0x0028, "B_CALL"}};

constexpr MachineSpec kMachines[] = {
    {
        .model = Model::TI83,
        .name = "TI-83",
        .id = "ti83",
        .form = ProgramForm::HexSend9,
        .userMem = 0x9327,  // ti83asm.inc
        .flagsIY = 0x8567,
        .bankPorts = false,
        .ramPageBit = 0,
        .ramPageMask = 0,
        .flashPageMask = 0,
        .ramPages = 2,
        .port06 = 0,
        .port07 = 0,
        .noCodeAboveC000 = false,
        .port02 = 0xFF,  // the ROM page port there, read as FFh; our programs never read it
        .speedPort = false,
        .lcdBusyFlag = true,  // the original driver's busy flag works
        .lcdBusyQuick = false,
        .port03ReadsMask = false,
        .port02Acknowledges = false,
        .timerHz = 110.0,  // 108-120 Hz by source and unit
        .port04 = 0x06,
        .lcdDelayPorts = false,
        .lcdDelay = {},
        .crystalTimers = false,
        .romCalls = kTi83RomCalls,
        // plotSScreen, saveSScreen, statVars, textShadow (ti83asm.inc)
        .scratch = {{0x8E29, 768}, {0x8265, 768}, {0x858F, 531}, {0x80C9, 128}, {}},
        .scratchCount = 4,
    },
    {
        .model = Model::TI83Plus,
        .name = "TI-83 Plus",
        .id = "ti83plus",
        .form = ProgramForm::AsmCompiled,
        .userMem = 0x9D95,  // developer guide; a program loader at 9D95h (pastebin, WikiTI)
        .flagsIY = 0x89F0,  // developer guide; ti83plus.inc "flags"
        .bankPorts = true,
        // 83Plus:Ports:06/07 on the basic 83+: bit 6 selects RAM, bit 0 one of
        // the two RAM pages, bits 0-4 one of 32 flash pages.
        .ramPageBit = 0x40,
        .ramPageMask = 0x01,
        .flashPageMask = 0x1F,
        .ramPages = 2,
        .port06 = 0x01,           // flash page 1 in bank A
        .port07 = 0x41,           // RAM page 1 in bank B, as the OS sets it on the basic 83+
        .noCodeAboveC000 = true,  // "Bypassing the ASM program size limitation" (M. Vincent)
        .port02 = 0x01,           // 83Plus:Ports:02: bit 0 batteries good, bit 7 clear
        .speedPort = false,       // 83Plus:Ports:20: a shadow of port 00h on the basic 83+
        .lcdBusyFlag = false,     // 83Plus:Ports:10: not reliable on later drivers
        .lcdBusyQuick = true,     // developer guide: CALL LCD_BUSY_QUICK, 000Bh
        .port03ReadsMask = true,
        .port02Acknowledges = false,  // 83Plus:Ports:02: no effect on the basic 83+
        .timerHz = 118.0,             // 83Plus:Ports:04: speed setting 11 on the 83+
        .port04 = 0x76,               // bits 1-2: normal speed; bits 4-6 set on the 83+
        // 83Plus:Ports:29 and :30: shadows of other ports on the basic 83+.
        .lcdDelayPorts = false,
        .lcdDelay = {},
        .crystalTimers = false,
        .romCalls = kPlusRomCalls,
        // saveSScreen, plotSScreen, appBackUpScreen (ti83plus.inc)
        .scratch = {{0x86EC, 768}, {0x9340, 768}, {0x9872, 768}, {}, {}},
        .scratchCount = 3,
    },
    {
        .model = Model::TI84Plus,
        .name = "TI-84 Plus",
        .id = "ti84plus",
        .form = ProgramForm::AsmCompiled,
        .userMem = 0x9D95,
        .flagsIY = 0x89F0,
        .bankPorts = true,
        // 83Plus:Ports:06/07 on the SE and 84+: bit 7 selects RAM, bits 0-2 one
        // of 8 RAM pages, bits 0-5 one of 64 flash pages (1 MB).
        .ramPageBit = 0x80,
        .ramPageMask = 0x07,
        .flashPageMask = 0x3F,
        .ramPages = 8,
        .port06 = 0x01,
        .port07 = 0x81,
        .noCodeAboveC000 = true,
        // 83Plus:Ports:02: bit 7 (not a basic 83+), bit 6 link assist, bit 5
        // USB (84+), bit 0 batteries good.
        .port02 = 0xE1,
        .speedPort = true,
        .lcdBusyFlag = false,
        .lcdBusyQuick = true,
        .port03ReadsMask = true,
        .port02Acknowledges = true,  // 83Plus:Ports:02: bit 1 = 0 acknowledges timer 1
        .timerHz = 108.0,            // 83Plus:Ports:04: speed setting 11 on the SE/84+
        .port04 = 0x06,              // bits 4-6 clear on the 84+
        // The values the OS leaves are not published; these are the reset
        // values TilEm uses: 29h = 14h, 5 extra T-states an access at 6 MHz.
        .lcdDelayPorts = true,
        .lcdDelay = {0x14, 0x27, 0x2F, 0x3B},
        .crystalTimers = true,
        .romCalls = kPlusRomCalls,
        .scratch = {{0x86EC, 768}, {0x9340, 768}, {0x9872, 768}, {}, {}},
        .scratchCount = 3,
    },
};

}  // namespace

std::span<const MachineSpec> Machines() {
  return kMachines;
}

const MachineSpec& Spec(Model model) {
  for (const MachineSpec& spec : kMachines)
    if (spec.model == model) return spec;
  return kMachines[0];
}

std::array<int, 4> ScaledLcdDelay(const MachineSpec& spec, int factor) {
  std::array<int, 4> ports{};
  for (int i = 0; i < 4; ++i) {
    const int waits = std::min((spec.lcdDelay[i] >> 2) * std::max(factor, 0), 63);
    ports[i] = waits << 2 | (spec.lcdDelay[i] & 0x03);
  }
  return ports;
}

const MachineSpec& FirstMachine(ProgramForm form) {
  for (const MachineSpec& spec : kMachines)
    if (spec.form == form) return spec;
  return kMachines[0];
}

const MachineSpec* SpecFromId(const std::string& id) {
  for (const MachineSpec& spec : kMachines)
    if (id == spec.id) return &spec;
  return nullptr;
}

}  // namespace ti83
