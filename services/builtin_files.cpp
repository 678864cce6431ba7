/*
 * Puts the embedded pictures, the icon and a sample signal map, held here as a literal, into one
 * table of file names and bytes. The views point at data that lives as long as the program, so
 * callers may keep them.
 */
#include "services/builtin_files.h"

#include <array>

namespace twk {

// Defined beside the embedded bytes.
std::string_view builtinModel3PackPicture();
std::string_view builtinSXPackPicture();
std::string_view builtinNetworkIcon();

std::string_view builtinSignalMapSample() {
  return "[\n"
         "  {\"enabled\":false,\"id\":\"0x123\",\"section\":\"Bateria HV\",\"name\":\"PRZYKŁAD — napięcie pakietu\","
         "\"startBit\":0,\"length\":16,\"factor\":0.1,\"offset\":0,\"unit\":\"V\",\"signed\":false,"
         "\"byteOrder\":\"little\"},\n"
         "  {\"enabled\":false,\"id\":\"0x456\",\"section\":\"Alerty / DTC\",\"name\":\"PRZYKŁAD — flaga alertu\","
         "\"startBit\":3,\"length\":1,\"factor\":1,\"offset\":0,\"unit\":\"bool\",\"signed\":false,"
         "\"byteOrder\":\"little\"}\n"
         "]";
}

std::span<const BuiltinFile> builtinFiles() {
  // Static because the returned span only points at the array; an ordinary local would be gone on
  // return.
  static const std::array<BuiltinFile, 4> files{{
      {"battery_pack_model3.bmp", builtinModel3PackPicture()},
      {"battery_pack_sx.bmp", builtinSXPackPicture()},
      {"Tarnwick_Network.ico", builtinNetworkIcon()},
      {"signal_map.json", builtinSignalMapSample()},
  }};
  return files;
}

}  // namespace twk
