// The pictures and the icon of services/builtin/, drawn by scripts/make-builtin-pictures,
// taken into the program as they are.
#include <string_view>

#ifdef _WIN32
// COFF wants the section flags spelled out: d for initialized data, r for read-only.
#define TWK_RODATA ".section .rdata,\"dr\"\n"
#else
#define TWK_RODATA ".section .rodata\n"
#endif

// The end label stands right after the last byte, so end minus begin is the exact file size with
// no padding counted.
#define TWK_EMBED(label, file)                      \
  ".globl " label "_begin\n.globl " label "_end\n"  \
  ".balign 16\n" label "_begin:\n"                  \
  ".incbin \"" TWK_BUILTIN_DIR "/" file "\"\n" label "_end:\n"

// The closing .text returns the assembler to the code section; without it, whatever follows could
// land in the read-only data.
asm(TWK_RODATA
    TWK_EMBED("twk_builtin_model3", "battery_pack_model3.bmp")
    TWK_EMBED("twk_builtin_sx", "battery_pack_sx.bmp")
    TWK_EMBED("twk_builtin_icon", "Tarnwick_Network.ico")
    ".text\n");

// The asm names must match the labels above exactly, without C++ mangling.
extern const char model3Begin[] asm("twk_builtin_model3_begin");
extern const char model3End[] asm("twk_builtin_model3_end");
extern const char sxBegin[] asm("twk_builtin_sx_begin");
extern const char sxEnd[] asm("twk_builtin_sx_end");
extern const char iconBegin[] asm("twk_builtin_icon_begin");
extern const char iconEnd[] asm("twk_builtin_icon_end");

namespace twk {

// A view of the embedded bytes, valid for the whole run; nothing is copied.
std::string_view builtinModel3PackPicture() { return {model3Begin, static_cast<std::size_t>(model3End - model3Begin)}; }
std::string_view builtinSXPackPicture() { return {sxBegin, static_cast<std::size_t>(sxEnd - sxBegin)}; }
std::string_view builtinNetworkIcon() { return {iconBegin, static_cast<std::size_t>(iconEnd - iconBegin)}; }

}  // namespace twk
