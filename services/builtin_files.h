#pragma once
// The files the program carries inside itself and writes into its folder
// where they are missing: the two pack pictures, the icon and the sample
// signal map.
#include <span>
#include <string_view>

namespace twk {

struct BuiltinFile {
  std::string_view name;
  std::string_view bytes;
};

// In the order they are written.
std::span<const BuiltinFile> builtinFiles();

// The two-entry sample of "signal_map.json", both entries disabled.
std::string_view builtinSignalMapSample();

}  // namespace twk
