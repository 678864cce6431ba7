// The simulated DoIP entity as a program, for tests that run the real
// executable: it starts one entity (and optionally a second beside it),
// prints "network ADDRESS:PORT[,ADDRESS:PORT]" (the value for
// TWK_TEST_DOIP_NETWORK) and runs until its standard input closes, then prints
// its log, one line per event, and writes it to --log=FILE when given.
//   twk_doip_entity [--address=127.0.0.1] [--port=N] [--vin=VIN] [--logical=0x1001]
//                   [--routing-code=0x10] [--second=ADDRESS,VIN,LOGICAL]
//                   [--script=PREFIX=ACTIONS]... [--log=FILE]
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "sim/doip_entity.h"

namespace {

// Matches "name=value" and leaves value alone otherwise. The '=' must come right after the name,
// so "--logical=0x1001" is not taken for "--log". An empty value, as in "--vin=", still counts as
// given.
bool option(std::string_view arg, std::string_view name, std::string& value) {
  if (!twk::startsWith(arg, name) || arg.size() <= name.size() || arg[name.size()] != '=') return false;
  value = std::string(arg.substr(name.size() + 1));
  return true;
}

// Returns the exit code 2, so main can report and leave in one statement.
int fail(const std::string& text) {
  std::cerr << "twk_doip_entity: " << text << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  twk::sim::DoIPEntityOptions options;
  options.address = "127.0.0.1";
  std::vector<std::string> second;
  std::vector<twk::sim::DoIPSimScript> scripts;
  std::string logFile;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k];
    std::string v;
    if (option(arg, "--address", v)) {
      options.address = v;
    } else if (option(arg, "--port", v)) {
      // Base 0 lets the prefix decide, here and for the other numbers: "0x10" is 16, "16" is 16
      // and "010" is 8.
      options.port = static_cast<uint16_t>(std::strtoul(v.c_str(), nullptr, 0));
    } else if (option(arg, "--vin", v)) {
      options.vin = v;
    } else if (option(arg, "--logical", v)) {
      options.logicalAddress = static_cast<uint16_t>(std::strtoul(v.c_str(), nullptr, 0));
    } else if (option(arg, "--routing-code", v)) {
      options.routingCode = static_cast<uint8_t>(std::strtoul(v.c_str(), nullptr, 0));
    } else if (option(arg, "--second", v)) {
      std::string_view rest = v;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        second.emplace_back(rest.substr(0, comma));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
      }
      // The parts add up over the whole command line, so giving --second twice makes six and is
      // refused as well.
      if (second.size() != 3) return fail("--second=ADDRESS,VIN,LOGICAL");
    } else if (option(arg, "--script", v)) {
      auto [script, err] = twk::sim::parseDoIPSimScript(v);
      if (err) return fail(err.text());
      // Kept until the entity has been started, since scripts are set on the running entity.
      scripts.push_back(std::move(script));
    } else if (option(arg, "--log", v)) {
      logFile = v;
    } else {
      return fail("unknown argument " + std::string(arg));
    }
  }
  auto [entity, err] = twk::sim::DoIPEntitySim::start(options);
  if (err) return fail(err.text());
  std::unique_ptr<twk::sim::DoIPEntitySim> beside;
  if (!second.empty()) {
    auto [b, berr] = twk::sim::startDoIPEntityBeside(
        *entity, second[0], second[1], static_cast<uint16_t>(std::strtoul(second[2].c_str(), nullptr, 0)));
    if (berr) return fail(berr.text());
    beside = std::move(b);
  }
  // Scripts go to the first entity only, and before the network line is printed, so a test that
  // waits for that line finds them in place.
  for (const auto& s : scripts) entity->script(s.prefix, s.actions);
  std::cout << "network " << entity->address() << ":" << entity->port();
  if (beside) std::cout << "," << beside->address() << ":" << beside->port();
  // The flush matters: output to a pipe is buffered, and the test would wait for a line that stays
  // in this process.
  std::cout << std::endl;

  std::string line;
  // What is typed is ignored; only the end of input ends the loop.
  while (std::getline(std::cin, line)) {
  }
  std::string all;
  for (const auto& l : entity->log()) all += l + "\n";
  if (beside) {
    for (const auto& l : beside->log()) all += "second: " + l + "\n";
  }
  std::cout << all << std::flush;
  // The log is on standard output already, so a failed write loses only the file and gives exit
  // code 2.
  if (!logFile.empty()) {
    if (twk::Error e = twk::writeFileAtomic(twk::pathFromUtf8(logFile), all)) return fail(e.text());
  }
  return 0;
}
