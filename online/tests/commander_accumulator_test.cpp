/*
 * Checks the stored state of a read session across the path it takes: a session is loaded from a
 * JSON file or started new, frames and seen identifiers are added to it, it is compacted and
 * decoded, and it is saved back. The current time is passed into the calls that need it, so ages
 * and idle times are exact and no test sleeps. Tests that touch the disk build their own temporary
 * folder, which holds both the session file and the technical log. The persistent flag returned by
 * a load has to be handed on to the matching save, because it decides whether anything is written.
 */
#include "online/commander_accumulator.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "commanderdecoder/tests/decoder_frames.h"
#include "common/file_write.h"
#include "common/time_format.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {
namespace fs = std::filesystem;
using commanderdecoder::DecodeResult;
using commanderdecoder::Frame;
using commanderdecoder::testing::groups401;
using commanderdecoder::testing::groups6F2;
using std::chrono::seconds;

// Whole seconds, so that the time survives formatting as RFC 3339 text without a fraction and
// still compares equal after a load.
const TimePoint kNow = TimePoint(seconds(1'760'000'000));

// Members are initialised in the order they are declared, and both local and file are built from
// tmp, so tmp has to stay first.
struct AccumulatorFolder {
  testing::TempDir tmp{"accumulator"};
  // The expiry line goes to the technical log; keep it inside the test's folder.
  testing::ScopedEnvironmentVariable local{"LOCALAPPDATA", tmp.text("local")};
  fs::path file = tmp.path() / kCommanderAccumulatorFile;

  // The path below "local" has to match the one the logger builds from LOCALAPPDATA. A read error
  // is dropped here, so a failed expectation about a missing line should be checked against this
  // path first.
  std::string log() const {
    return readWholeFile(tmp.path() / "local" / "Tarnwick" / "TWKDIAGConnector" / "logs" / "connector.log").value;
  }
};

// The lastActivity given here lasts only until the session is saved, since saving stamps its own
// time over it.
commanderAccumulator storedSession(const std::string& id, TimePoint started, TimePoint lastActivity, bool completed) {
  commanderAccumulator acc = newCommanderAccumulator(id, started);
  acc.LastActivity = lastActivity;
  acc.Completed = completed;
  return acc;
}

TEST(CommanderAccumulator, SessionIdentifiers) {
  // Surrounding blanks, the slash and the euro sign are dropped, while letters, digits, '-', '.'
  // and '_' stay.
  EXPECT_EQ(normalizeCommanderReadSessionID("  ab/c€-1._Z  "), "abc-1._Z");
  EXPECT_EQ(normalizeCommanderReadSessionID(std::string(300, 'q')), std::string(160, 'q'));
  // A character cut at byte 160 goes whole.
  EXPECT_EQ(normalizeCommanderReadSessionID(std::string(159, 'a') + "€b"), std::string(159, 'a'));
  EXPECT_EQ(normalizeCommanderReadSessionID(" \t "), "");
}

TEST(CommanderAccumulator, LoadingKeepsFreshAndExpiredSessionsOfTheSameIdentifier) {
  // logsExpiry and expired differ for completed sessions: a long idle one is logged as expired on
  // loading, yet commanderAccumulatorExpired still answers false for it. The last case shows that
  // age alone does not count once a session is completed, as 3600 s with 300 s idle gives neither.
  struct Case {
    const char* name;
    int ageSeconds, idleSeconds;
    bool completed;
    bool logsExpiry, expired;
  };
  const Case cases[] = {
      {"fresh", 60, 10, false, false, false},
      {"open 200 s", 200, 10, false, true, true},
      {"idle 100 s", 120, 100, false, true, true},
      {"completed, idle 20 min", 3600, 1200, true, true, false},
      {"completed, idle 5 min", 3600, 300, true, false, false},
  };
  for (const Case& c : cases) {
    AccumulatorFolder folder;
    commanderAccumulator stored = storedSession("sess-1", kNow - seconds(c.ageSeconds), kNow, c.completed);
    stored.Frames = {groups401(5, 3, {3.8, 3.8, 3.8})};
    // The time passed here becomes LastActivity in the file, so this argument sets the idle time
    // of the case, not the kNow given to storedSession above.
    saveCommanderAccumulator(&stored, true, folder.file, kNow - seconds(c.idleSeconds));
    // The blanks around the identifier are removed before it is compared with the one in the file,
    // so this still finds "sess-1".
    auto [acc, persistent] = loadCommanderAccumulator(" sess-1 ", folder.file, kNow);
    EXPECT_TRUE(persistent) << c.name;
    EXPECT_EQ(acc.SessionID, "sess-1") << c.name;
    EXPECT_EQ(acc.StartedAt, kNow - seconds(c.ageSeconds)) << c.name;
    // An expired session comes back with its frames and its start time. Loading only reports the
    // expiry; acting on it is left to the caller.
    EXPECT_EQ(acc.Frames.size(), 1u) << c.name;
    EXPECT_EQ(commanderAccumulatorExpired(&acc, kNow), c.expired) << c.name;
    const bool logged = folder.log().find("Zariridaz accumulator expired session=\"sess-1\"") != std::string::npos;
    EXPECT_EQ(logged, c.logsExpiry) << c.name << ": " << folder.log();
  }
  AccumulatorFolder folder;
  // The two durations differ so that a swap would show: 200 s is logged as 3m20s and 1200 s as
  // 20m0s, with the zero seconds written out.
  commanderAccumulator stored = storedSession("sess-1", kNow - seconds(200), kNow - seconds(1200), true);
  saveCommanderAccumulator(&stored, true, folder.file, kNow - seconds(1200));
  loadCommanderAccumulator("sess-1", folder.file, kNow);
  EXPECT_NE(folder.log().find(" age=\"3m20s\" idle=\"20m0s\"\n"), std::string::npos) << folder.log();
  EXPECT_FALSE(commanderAccumulatorExpired(nullptr, kNow));
}

// A signed 64-bit count of nanoseconds spans about 292 years. From kNow in 2025 back to 1677 is
// some 348 years, so a plain subtraction would overflow and could make the oldest sessions look as
// if they lay in the future.
TEST(CommanderAccumulator, TimesCenturiesFromNowInTheFileCountAsTheyAre) {
  struct Case {
    const char* startedAt;
    bool expired;
  };
  // The clock's first and last years: a start that long ago has expired, one that far ahead has not.
  const Case cases[] = {{"1677-09-22T00:00:00Z", true}, {"1700-01-01T00:00:00Z", true}, {"2262-04-01T00:00:00Z", false}};
  for (const Case& c : cases) {
    AccumulatorFolder folder;
    const std::string text = std::string(R"({"version":1,"session_id":"s1","started_at":")") + c.startedAt +
                             R"(","last_activity":")" + c.startedAt + R"("})";
    ASSERT_FALSE(writeFileAtomic(folder.file, text));
    auto [acc, persistent] = loadCommanderAccumulator("s1", folder.file, kNow);
    // A rejected file would give a new session started at kNow, and the checks below would then
    // say nothing about the old time.
    ASSERT_EQ(formatRFC3339UTC(acc.StartedAt), c.startedAt) << "the file was not taken";
    EXPECT_EQ(commanderAccumulatorExpired(&acc, kNow), c.expired) << c.startedAt;
    EXPECT_EQ(folder.log().find("expired session=\"s1\"") != std::string::npos, c.expired) << folder.log();
  }
}

TEST(CommanderAccumulator, UnusableFilesStartANewSessionAndAreOverwritten) {
  const commanderAccumulator good = storedSession("s1", kNow, kNow, false);
  std::string wrongVersion = encodeCommanderAccumulator(good);
  // 11 is the length of "version":1 with its quotes, so only the number changes and the rest stays
  // a valid session.
  wrongVersion.replace(wrongVersion.find("\"version\":1"), 11, "\"version\":2");
  // The JSON is well formed and names the right session, so size is the only ground for refusing
  // it: the padding alone reaches the limit and the keys push it past.
  const std::string oversized = "{\"version\":1,\"session_id\":\"s1\",\"vin\":\"" +
                                std::string(kCommanderAccumulatorMaxBytes, 'V') + "\"}";
  struct Case {
    const char* name;
    std::string text;
  };
  // One bad value discards the whole file, not just its field. The number cases sit just outside
  // their types: 4294967296 is 2^32, one more than 32 bits hold, and 18446744073709551615 is 2^64
  // - 1, too large for a signed 64-bit total.
  const Case cases[] = {
      {"broken", "{\"version\":1,\"session_id\":\"s1\","},
      {"not an object", "[1,2]"},
      {"version 2", wrongVersion},
      {"no version", "{\"session_id\":\"s1\"}"},
      {"other session", "{\"version\":1,\"session_id\":\"s2\"}"},
      {"oversized", oversized},
      {"bus as text", R"({"version":1,"session_id":"s1","frames":[{"t_ms":1,"bus":"0","id":"0x132","dlc":0,"data":""}]})"},
      {"fractional time", R"({"version":1,"session_id":"s1","frames":[{"t_ms":1.5}]})"},
      {"completed as text", R"({"version":1,"session_id":"s1","completed":"yes"})"},
      {"frames as object", R"({"version":1,"session_id":"s1","frames":{}})"},
      {"bad time", R"({"version":1,"session_id":"s1","started_at":"yesterday"})"},
      {"time beyond the clock", R"({"version":1,"session_id":"s1","started_at":"9999-12-31T23:59:59Z"})"},
      {"seen id as number", R"({"version":1,"session_id":"s1","seen_ids":[7]})"},
      {"bus too large", R"({"version":1,"session_id":"s1","frames":[{"bus":4294967296}]})"},
      {"total beyond 64 bits", R"({"version":1,"session_id":"s1","total_frames":18446744073709551615})"},
  };
  for (const Case& c : cases) {
    AccumulatorFolder folder;
    ASSERT_FALSE(writeFileAtomic(folder.file, c.text)) << c.name;
    auto [acc, persistent] = loadCommanderAccumulator("s1", folder.file, kNow);
    // The session stays persistent because that depends on the identifier, not on whether the file
    // could be used.
    EXPECT_TRUE(persistent) << c.name;
    EXPECT_EQ(acc.SessionID, "s1") << c.name;
    EXPECT_EQ(acc.StartedAt, kNow) << c.name;
    EXPECT_TRUE(acc.Frames.empty()) << c.name;
    EXPECT_EQ(acc.TotalFrames, 0) << c.name;
    EXPECT_EQ(readWholeFile(folder.file).value, c.text) << c.name;  // untouched until the first save
    saveCommanderAccumulator(&acc, persistent, folder.file, kNow);
    EXPECT_TRUE(decodeCommanderAccumulator(readWholeFile(folder.file).value).value.Version == 1) << c.name;
  }
}

TEST(CommanderAccumulator, FileFormat) {
  commanderAccumulator acc = storedSession("s<1>", kNow, kNow, false);
  acc.SessionID = "s<1>&";
  // Empty values are not all treated alike: an empty frame list is written as null, an unset
  // LastFrameAt as year 1, and zero counters as 0, while an empty VIN and an empty list of seen
  // identifiers are left out.
  EXPECT_EQ(encodeCommanderAccumulator(acc),
            "{\"version\":1,\"session_id\":\"s\\u003c1\\u003e\\u0026\",\"started_at\":\"" + formatRFC3339Local(kNow) +
                "\",\"last_activity\":\"" + formatRFC3339Local(kNow) +
                "\",\"last_frame_at\":\"0001-01-01T00:00:00Z\",\"completed\":false,\"frames\":null,"
                "\"total_frames\":0,\"reconnects\":0}");
  acc.Frames = {Frame{1, 2, "0x132", 8, "0011223344556677"}};
  acc.SeenIDs = {"CAN2:0x132"};
  acc.VIN = "5YJ3E7EB9KF123456";
  acc.TotalFrames = 9;
  acc.Reconnects = 2;
  acc.Completed = true;
  // The half second shows that fractions are kept. Comparing the encoded texts would miss a
  // fraction lost in encoding, as both sides would lack it, so the time itself is compared as
  // well.
  acc.LastFrameAt = kNow + std::chrono::milliseconds(1500);
  const auto [back, err] = decodeCommanderAccumulator(encodeCommanderAccumulator(acc));
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(encodeCommanderAccumulator(back), encodeCommanderAccumulator(acc));
  EXPECT_EQ(back.LastFrameAt, acc.LastFrameAt);
  // Keys match without regard to case; unknown keys are ignored.
  const auto [mixed, mixedErr] =
      decodeCommanderAccumulator(R"({"VERSION":1,"Session_ID":"x","extra":{"a":[1]},"Frames":[{"T_MS":4,"ID":"132"}]})");
  ASSERT_FALSE(mixedErr);
  EXPECT_EQ(mixed.Version, 1);
  EXPECT_EQ(mixed.SessionID, "x");
  ASSERT_EQ(mixed.Frames.size(), 1u);
  EXPECT_EQ(mixed.Frames[0].TMS, 4);
  EXPECT_EQ(mixed.Frames[0].ID, "132");
}

TEST(CommanderAccumulator, SavingIsAtomicAndOnlyForPersistentSessions) {
  AccumulatorFolder folder;
  // Nothing is left of " / " after normalising, and a session without an identifier is not
  // persistent: saving it writes no file.
  auto [anonymous, anonymousPersistent] = loadCommanderAccumulator(" / ", folder.file, kNow);
  EXPECT_FALSE(anonymousPersistent);
  saveCommanderAccumulator(&anonymous, anonymousPersistent, folder.file, kNow);
  saveCommanderAccumulator(nullptr, true, folder.file, kNow);
  EXPECT_FALSE(fs::exists(folder.file));

  commanderAccumulator acc = newCommanderAccumulator("s1", kNow);
  saveCommanderAccumulator(&acc, true, folder.file, kNow + seconds(5));
  // Saving changes the caller's object too, not just the file.
  EXPECT_EQ(acc.LastActivity, kNow + seconds(5));
  int entries = 0;
  for (const auto& e : fs::directory_iterator(folder.tmp.path())) entries += e.is_regular_file();
  EXPECT_EQ(entries, 1);  // no working copy left behind
  // += appends to the file name, where / would start a new path component. The unnamed stream
  // closes at the end of this statement, so the leftover is complete and closed before it is
  // cleared.
  std::ofstream(fs::path(folder.file) += ".tmp") << "half";
  clearCommanderAccumulator(folder.file);
  EXPECT_FALSE(fs::exists(folder.file));
  EXPECT_FALSE(fs::exists(fs::path(folder.file) += ".tmp"));
}

TEST(CommanderAccumulator, FramesKeysAndCompaction) {
  EXPECT_EQ(commanderFrameID(Frame{0, 0, " 0x3b6 ", 0, ""}), 0x3B6u);
  EXPECT_EQ(commanderFrameID(Frame{0, 0, "0X132", 0, ""}), 0x132u);
  EXPECT_EQ(commanderFrameID(Frame{0, 0, "zz", 0, ""}), 0u);
  // Nine hex digits need 33 bits; a value that does not fit counts as unreadable and gives 0, like
  // "zz".
  EXPECT_EQ(commanderFrameID(Frame{0, 0, "1FFFFFFFF", 0, ""}), 0u);
  // Reading stops at the first pair that is not hex, so the 44 after it is not used. A single
  // digit left at the end is dropped as well.
  EXPECT_EQ(commanderFrameBytes(Frame{0, 0, "", 0, " 0a1BzZ44"}), (std::vector<uint8_t>{0x0A, 0x1B}));
  EXPECT_EQ(commanderFrameBytes(Frame{0, 0, "", 0, "0a1"}), std::vector<uint8_t>{0x0A});

  // A key is the bus, the identifier in at least three upper-case hex digits and, for some
  // identifiers, a selector taken from the first data byte. The selector is decimal: 17 hex
  // becomes mux:23. Without data there is no selector, so an empty 0x401 frame gets a key of its
  // own.
  const std::pair<Frame, const char*> keys[] = {
      {Frame{0, 1, "0x132", 8, "00"}, "1:132"},
      {Frame{0, 0, "0x45", 1, "07"}, "0:045"},
      {Frame{0, 2, "0x352", 8, "01FF"}, "2:352:sub:1"},
      {Frame{0, 0, "0x538", 8, "02"}, "0:538:sub:2"},
      {Frame{0, 0, "0x401", 8, "05"}, "0:401:mux:5"},
      {Frame{0, 3, "0x6F2", 8, "17"}, "3:6F2:mux:23"},
      {Frame{0, 0, "0x401", 0, ""}, "0:401"},
      {Frame{0, 0, "0x18DAF1DB", 8, "10"}, "0:18DAF1DB"},
  };
  for (const auto& [frame, key] : keys) EXPECT_EQ(commanderFrozenKey(frame), key) << key;

  commanderAccumulator acc = newCommanderAccumulator("s", kNow);
  const auto add = [&](const Frame& f) { appendCommanderAccumulatorFrame(acc, f.TMS, f.Bus, f.ID, f.DLC, f.Data, kNow); };
  add(groups401(900, 5, {3.7, 3.7, 3.7}, 42, 2));
  add(groups401(100, 5, {3.1, 3.1, 3.1}));
  add(Frame{150, 0, "0x401", 0, ""});
  add(groups401(200, 5, {3.2, 3.2, 3.2}));  // replaces the frame of 100
  add(groups401(300, 1, {3.3, 3.3, 3.3}));
  add(Frame{400, 0, "0x132", 4, "409C0000"});
  add(Frame{500, 4, "0x132", 4, "409C0000"});  // bus 4
  add(Frame{600, 0, "zz", 4, "409C0000"});     // unreadable identifier
  const std::vector<Frame> c = compactCommanderFrames(acc.Frames);
  EXPECT_EQ(acc.TotalFrames, 8);
  // Of eight frames, one is replaced and two are dropped, which leaves five. They are ordered by
  // bus, then identifier, then multiplexer, not by time; the frame without a multiplexer comes
  // after those with one, which a plain sort of the key texts would not give.
  const std::vector<std::string> order = {"0:132", "0:401:mux:1", "0:401:mux:5", "0:401", "2:401:mux:5"};
  ASSERT_EQ(c.size(), order.size());
  for (std::size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(commanderFrozenKey(c[i]), order[i]);
    // Times are renumbered to 1, 11, 21, 31 and 41, so the original times are gone after
    // compaction and only the order remains.
    EXPECT_EQ(c[i].TMS, static_cast<int64_t>(1 + 10 * i));
  }
  EXPECT_EQ(c[2].Data, groups401(0, 5, {3.2, 3.2, 3.2}).Data);
  EXPECT_TRUE(compactCommanderFrames({}).empty());

  // Past 512 frames the list compacts itself.
  for (int i = 0; i < 600; ++i) add(Frame{i, 0, "0x132", 4, "409C0000"});
  EXPECT_LE(acc.Frames.size(), 512u - 5u);  // compacted to five at the 513th, then appended to
  EXPECT_EQ(acc.TotalFrames, 608);
  EXPECT_EQ(acc.LastFrameAt, kNow);
}

TEST(CommanderAccumulator, SeenIdentifiersStayAtTwoHundred) {
  commanderAccumulator acc = newCommanderAccumulator("s", kNow);
  mergeCommanderSeen(acc, 0, 0x3B6);
  mergeCommanderSeen(acc, 0, 0x3B6);
  EXPECT_EQ(acc.SeenIDs, std::vector<std::string>{"CAN0:0x3B6"});
  // The loop ends on the size of the list, so it relies on each new identifier being accepted
  // below the limit. It adds 199 entries, from 0x500 to 0x5C6.
  for (uint32_t id = 0x500; acc.SeenIDs.size() < 200; ++id) mergeCommanderSeen(acc, 1, id);
  const std::string last = acc.SeenIDs.back();
  mergeCommanderSeen(acc, 3, 0x100);  // sorts after every entry: stays out
  EXPECT_EQ(acc.SeenIDs.size(), 200u);
  EXPECT_EQ(acc.SeenIDs.back(), last);
  mergeCommanderSeen(acc, 0, 0x100);  // sorts first: the last drops out
  EXPECT_EQ(acc.SeenIDs.size(), 200u);
  EXPECT_EQ(acc.SeenIDs.front(), "CAN0:0x100");
  EXPECT_NE(acc.SeenIDs.back(), last);
}

TEST(CommanderAccumulator, GroupFramesAndPartialProgress) {
  const auto bytes = [](const Frame& f) { return commanderFrameBytes(f); };
  EXPECT_TRUE(commanderGroupFrameValid(0x401, bytes(groups401(0, 40, {3.6, 3.6, 3.6}))));  // byte 0 not tested
  EXPECT_FALSE(commanderGroupFrameValid(0x401, bytes(groups401(0, 1, {3.6, 3.6, 5.01}))));
  EXPECT_TRUE(commanderGroupFrameValid(0x401, bytes(groups401(0, 1, {3.6}, 2))));
  EXPECT_FALSE(commanderGroupFrameValid(0x401, bytes(groups401(0, 1, {3.6, 3.6, 3.6}, 3))));
  EXPECT_TRUE(commanderGroupFrameValid(0x6F2, bytes(groups6F2(0, 23, 3.9))));
  // Multiplexers of 0x6F2 run from 0 to 23, so here, unlike for 0x401, the first byte is tested.
  EXPECT_FALSE(commanderGroupFrameValid(0x6F2, bytes(groups6F2(0, 24, 3.9))));
  EXPECT_FALSE(commanderGroupFrameValid(0x132, bytes(groups401(0, 1, {3.6, 3.6, 3.6}))));

  commanderAccumulator sx = newCommanderAccumulator("s", kNow);
  for (int m = 0; m < 24; ++m) sx.Frames.push_back(groups6F2(m, m, 3.9, 1));
  // Multiplexer 5 once more, from a bus other than the one in the result: coverage stays at 24
  // where a count of all frames would give 25.
  sx.Frames.push_back(groups6F2(30, 5, 3.9, 0));  // another bus
  DecodeResult sxResult;
  sxResult.Family = "S/X Legacy";
  sxResult.Bus = 1;
  const CommanderPartialProgress p = commanderPartialProgress(&sx, sxResult);
  EXPECT_EQ(p.coverage, 24);
  // Each multiplexer of this family carries four groups, 24 * 4 = 96; the other family below
  // carries three, 37 * 3 = 111.
  EXPECT_EQ(p.estimatedGroups, 96);

  commanderAccumulator y = newCommanderAccumulator("s", kNow);
  for (int m = 0; m <= 36; ++m) y.Frames.push_back(groups401(m, m, {3.8, 3.8, 3.8}));
  DecodeResult yResult;
  yResult.Family = "3Y/Palladium";
  yResult.Bus = 0;
  const CommanderPartialProgress q = commanderPartialProgress(&y, yResult);
  EXPECT_EQ(q.coverage, 37);
  EXPECT_EQ(q.estimatedGroups, 111);
  EXPECT_EQ(commanderPartialProgress(nullptr, yResult).coverage, 0);
}

// Cell groups heard over several probe calls, each in its own process: the
// compacted file still gives one whole cycle.
TEST(CommanderAccumulator, CyclesMergeAcrossCalls) {
  struct Case {
    int lastMux;
    int groups;
  };
  // Multiplexers count from 0 and carry three groups each: 0 to 31 give 32 * 3 = 96, and 0 to 35
  // give 36 * 3 = 108.
  for (const Case& c : {Case{31, 96}, Case{35, 108}}) {
    AccumulatorFolder folder;
    int64_t callTime = 0;
    for (int call = 0; call < 3; ++call) {
      // Loading anew in each round leaves the file as the only link between calls, as it is
      // between processes.
      auto [acc, persistent] = loadCommanderAccumulator("read-7", folder.file, kNow + seconds(call));
      // Each call hears a third of the multiplexers, times counted from its own start.
      for (int m = call; m <= c.lastMux; m += 3) {
        const Frame f = groups401(callTime += 40, m, {3.80, 3.81, 3.79 + 0.001 * m});
        appendCommanderAccumulatorFrame(acc, f.TMS, f.Bus, f.ID, f.DLC, f.Data, kNow + seconds(call));
        mergeCommanderSeen(acc, 0, 0x401);
      }
      const DecodeResult partial = commanderAccumulatorDecode(&acc);
      // Call 0 hears multiplexers 0, 3, 6 and so on, call 1 hears 1, 4, 7, and only call 2 fills
      // the last gaps; until then no groups are reported.
      EXPECT_EQ(partial.HaveGroups, call == 2) << c.groups << " call " << call;
      saveCommanderAccumulator(&acc, persistent, folder.file, kNow + seconds(call));
      // The next call starts its times at 40 again, so frames of different calls overlap in time
      // and cannot be put in order by their raw times.
      callTime = 0;
    }
    auto [acc, persistent] = loadCommanderAccumulator("read-7", folder.file, kNow + seconds(3));
    EXPECT_EQ(acc.TotalFrames, c.lastMux + 1);
    EXPECT_EQ(acc.SeenIDs, std::vector<std::string>{"CAN0:0x401"});
    const DecodeResult r = commanderAccumulatorDecode(&acc);
    ASSERT_TRUE(r.HaveGroups) << c.groups;
    EXPECT_EQ(r.ValidGroups, c.groups);
    EXPECT_EQ(r.GroupMuxCount, c.lastMux + 1);
    EXPECT_EQ(r.MaxGroup, 3 * (c.lastMux + 1));
    EXPECT_EQ(r.Bus, 0);
  }
  // Bus 0 is a real bus, so -1 stands for none.
  EXPECT_EQ(commanderAccumulatorDecode(nullptr).Bus, -1);
}

}  // namespace
}  // namespace twk
