/*
 * Finds the J2534 adapter and bus profile that best look like the wanted vehicle bus, and wraps
 * that connection as a transport. Each compatible device is tried with each profile: open, sample
 * for a short time, score the fingerprint. Strong evidence ends the search at once; otherwise the
 * best bus that gave frames is opened again. The sampled frames move into the transport's queue,
 * so the reader gets them before anything newer. When nothing can be used, what was reached on the
 * way decides the error text.
 */
#include "online/j2534_transport.h"

#include <mutex>
#include <optional>

#include "common/text.h"
#include "link/j2534_discovery.h"
#include "link/no_frame.h"
#include "online/online_messages.h"
#include "online/technical_log.h"

namespace twk {
namespace {

std::mutex discoveryMu;
std::function<Result<std::vector<J2534Device>>()> discoveryForTests;  // guarded by discoveryMu

Result<std::vector<J2534Device>> discoverDevices() {
  {
    std::lock_guard lock(discoveryMu);
    // Runs with discoveryMu held, so the test's function must not call
    // setOnlineJ2534DiscoveryForTests.
    if (discoveryForTests) return discoveryForTests();
  }
  return discoverJ2534Devices();
}

// What is needed to open a bus again and to rank it. It holds no connection, because each one is
// closed before the next profile is tried.
struct candidate {
  J2534Device device;
  std::string busProfile;
  int score = 0;
  int frames = 0;
};

std::string attemptText(const J2534Device& d, std::string_view profile, std::string_view what, const Error& err) {
  return d.Name + " / " + std::string(profile) + std::string(what) + err.text();
}

}  // namespace

void setOnlineJ2534DiscoveryForTests(std::function<Result<std::vector<J2534Device>>()> discover) {
  std::lock_guard lock(discoveryMu);
  discoveryForTests = std::move(discover);
}

// Takes an open connection and the frames already read from it, oldest first.
onlineJ2534Transport::onlineJ2534Transport(std::shared_ptr<J2534Connection> c, std::vector<CANFrame> q,
                                           std::string profile, std::string name)
    : conn(std::move(c)), queued(q.begin(), q.end()), busProfile(std::move(profile)), deviceName(std::move(name)) {}

onlineJ2534Transport::~onlineJ2534Transport() { (void)Close(); }

// Closes the connection itself, even if another shared_ptr to it remains.
Error onlineJ2534Transport::Close() { return conn ? conn->Close() : Error(); }

std::string onlineJ2534DataSource(std::string_view busProfile) {
  std::string s = "Tarnwick Vodavarad / TWK VUZI / J2534";
  // A blank profile adds nothing; profile "A" ends the text with " / A".
  if (!trimSpace(busProfile).empty()) s += " / " + std::string(busProfile);
  return s;
}

std::string onlineJ2534Transport::DataSource() { return onlineJ2534DataSource(busProfile); }

// A queued frame is returned without regard to the timeout. No lock guards the queue, so reads
// must not overlap.
Result<CANFrame> onlineJ2534Transport::ReadFrame(uint32_t timeoutMs) {
  if (!queued.empty()) {
    CANFrame f = queued.front();
    queued.pop_front();
    return {f, {}};
  }
  return conn->ReadFrame(timeoutMs);
}

Error onlineJ2534Transport::WriteFrame(uint32_t id, std::span<const uint8_t> data) {
  return conn->WriteFrame(id, data);
}

std::string onlineJ2534OpenStage(std::string_view deviceName, std::string_view busProfile) {
  std::string profile(busProfile);
  for (char& c : profile) {
    // Only the profile is changed: device "X" with profile "A/B C" gives "J2534_OPEN_X_A_B_C".
    if (c == ' ' || c == '/') c = '_';
  }
  return "J2534_OPEN_" + std::string(deviceName) + "_" + profile;
}

// Stops at the duration or at maxFrames, whichever comes first. A silent bus is no error and gives
// an empty sample; on a real error the frames read so far come back with it.
Result<onlineJ2534Sample> sampleOnlineJ2534Connection(J2534Connection& conn, std::chrono::milliseconds duration,
                                                      int maxFrames) {
  onlineJ2534Sample s{{}, newOnlineTeslaFingerprint()};
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < duration && static_cast<int>(s.frames.size()) < maxFrames) {
    // The short timeout brings control back to the duration test even on a silent bus.
    auto [frame, err] = conn.ReadFrame(45);
    if (err.is(errNoFrame)) continue;
    if (err) return {std::move(s), err};
    s.frames.push_back(frame);
    s.fingerprint.Observe(frame);
  }
  return {std::move(s), {}};
}

Result<std::unique_ptr<onlineJ2534Transport>> openOnlineJ2534Transport(int lang, std::string_view label) {
  const auto who = fromOutside(label);
  onlineTechnicalLog("session {}: TWK VUZI/J2534 discovery", who);
  onlineStage("J2534_DISCOVERY");
  auto [devices, listErr] = discoverDevices();
  if (listErr) return {nullptr, Error(onlineMsg(lang, "j2534_discovery"))};

  std::vector<std::string> attempts;
  bool anyCompatible = false;
  bool sampledABus = false;
  std::optional<candidate> best;
  for (const J2534Device& device : devices) {
    if (!device.Compatible) continue;
    // Set before any open, so the final error can tell "no usable adapter" from "adapter found but
    // not opened".
    anyCompatible = true;
    for (std::string_view profileText : kOnlineJ2534BusProfiles) {
      const std::string profile(profileText);
      onlineStage(onlineJ2534OpenStage(device.Name, profile));
      auto [conn, openErr] = openJ2534Device(device, kOnlineJ2534Baud, profile);
      if (openErr) {
        attempts.push_back(attemptText(device, profile, ": ", openErr));
        // Leaves sampledABus alone: a bus that did not open was not sampled.
        continue;
      }
      auto [sample, sampleErr] = sampleOnlineJ2534Connection(*conn, std::chrono::milliseconds(1400), 2200);
      if (sampleErr) {
        attempts.push_back(attemptText(device, profile, ": ", sampleErr));
        (void)conn->Close();
        // A failed sample still counts, since the bus did open; the final error then speaks of
        // missing frames and not of opening.
        sampledABus = true;
        continue;
      }
      const onlineTeslaFingerprint& fp = sample.fingerprint;
      const int frames = static_cast<int>(sample.frames.size());
      const int score = fp.BusScore();
      const bool strong = fp.StrongTeslaEvidence();
      onlineTechnicalLog("session {}: J2534 sample device={} bus={} frames={} unique={} score={} strong={} ids={}", who,
                         fromOutside(device.Name), fromOutside(profile), frames, fp.UniqueIDs(), score, strong,
                         fromOutside(joinTexts(fp.SeenIDStrings(16), ",")));
      // Score decides first, then the number of frames: 3 with 350 frames replaces 3 with 200. On
      // a full tie the earlier bus stays, and a silent bus never becomes a candidate.
      if (frames > 0 && (!best || score > best->score || (score == best->score && frames > best->frames))) {
        best = candidate{device, profile, score, frames};
      }
      // The connection stays open and is handed over, so later profiles and devices are not tried.
      if (strong) {
        onlineTechnicalLog("session {}: transport selected: {} device={} bus={} score={}", who, "TWK VUZI / J2534",
                           fromOutside(device.Name), fromOutside(profile), score);
        onlineStage("J2534_OPEN_OK");
        return {std::make_unique<onlineJ2534Transport>(conn, std::move(sample.frames), profile, device.Name), {}};
      }
      (void)conn->Close();
      sampledABus = true;
    }
  }

  // No bus gave strong evidence. The candidate's connection was closed in the loop, so it has to
  // be opened again.
  if (best) {
    auto [conn, openErr] = openJ2534Device(best->device, kOnlineJ2534Baud, best->busProfile);
    if (openErr) {
      attempts.push_back(attemptText(best->device, best->busProfile, " reopen: ", openErr));
    } else {
      auto [sample, sampleErr] = sampleOnlineJ2534Connection(*conn, std::chrono::milliseconds(650), 1000);
      // Only a read error rejects the bus here. An empty second sample is accepted, because the
      // first one had frames.
      if (!sampleErr) {
        onlineTechnicalLog(
            "session {}: J2534 best available bus selected device={} bus={} initial_frames={} previous_score={}", who,
            fromOutside(best->device.Name), fromOutside(best->busProfile), static_cast<int>(sample.frames.size()),
            best->score);
        onlineStage("J2534_OPEN_OK");
        return {std::make_unique<onlineJ2534Transport>(conn, std::move(sample.frames), best->busProfile,
                                                       best->device.Name),
                {}};
      }
      (void)conn->Close();
    }
  }

  // Reached only when no transport was returned, so failures before a successful open are not
  // logged here.
  if (!attempts.empty()) {
    onlineTechnicalLog("session {}: J2534 attempts failed: {}", who, fromOutside(joinTexts(attempts, " | ")));
  }
  if (!anyCompatible) return {nullptr, Error(onlineMsg(lang, "j2534_not_found"))};
  // A failed reopen ends here too, as a candidate exists only after a bus was sampled. The last
  // text is left for compatible adapters on which no profile opened.
  if (sampledABus) return {nullptr, Error(onlineMsg(lang, "j2534_no_frames"))};
  return {nullptr, Error(onlineMsg(lang, "j2534_open"))};
}

}  // namespace twk
