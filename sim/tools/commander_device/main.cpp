// Test tool: the simulated Wi-Fi OBD device as a program of its own, for tests
// that drive the whole connector from outside. It binds 127.0.0.1 on a free
// UDP port, prints "port <n>" as its first line, streams the scenario's car
// to whoever says hello, and ends after the given seconds (default 600), so a
// forgotten device never outlives its test for long.
//   twk_commander_device <scenario.json> [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/file_write.h"
#include "sim/commander_device.h"

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fputs("usage: twk_commander_device <scenario.json> [seconds]\n", stderr);
    return 2;
  }
  const int seconds = argc == 3 ? std::atoi(argv[2]) : 600;
  if (seconds <= 0) {
    std::fputs("twk_commander_device: the seconds must be a positive number\n", stderr);
    return 2;
  }
  auto [scenario, readErr] = twk::readWholeFile(std::filesystem::path(argv[1]));
  if (readErr) {
    std::fprintf(stderr, "twk_commander_device: %s\n", readErr.text().c_str());
    return 1;
  }
  auto [device, err] = twk::sim::CommanderDeviceSim::start(scenario);
  if (err) {
    std::fprintf(stderr, "twk_commander_device: %s\n", err.text().c_str());
    return 1;
  }
  std::printf("port %u\n", static_cast<unsigned>(device->port()));
  std::fflush(stdout);
  // The device lives on its own threads; this one only keeps the program alive.
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  return 0;
}
