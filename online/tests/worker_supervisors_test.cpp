// The supervisors against stand-in workers: small shell programs (the native
// build has no Windows executable to start; the Windows tests run the real one).
#ifndef _WIN32
#include "online/worker_supervisors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/file_write.h"
#include "common/text.h"
#include "online/online_messages.h"
#include "online/online_report_run.h"
#include "online/technical_log.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"

namespace twk {
namespace {
namespace fs = std::filesystem;

// Each test gets a folder of its own, with LOCALAPPDATA pointing into it. The folder is declared
// before the variable because the variable takes its text from it; on teardown the variable is put
// back first and the folder goes after that.
class WorkerSupervisors : public ::testing::Test {
 protected:
  testing::TempDir tmp{"supervisors"};
  testing::ScopedEnvironmentVariable localAppData{"LOCALAPPDATA", tmp.text()};

  // The launch settings belong to the whole process, so they are put back to the defaults here.
  // Otherwise a later test could try to start a script whose folder is gone.
  ~WorkerSupervisors() override { setOnlineWorkerLaunchForTests(OnlineWorkerLaunch{}); }

  // A worker that checks its one argument and then runs the body.
  void useWorker(const std::string& body, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
    // A new name for each call, so a test that calls this in a loop writes worker1.sh, worker2.sh
    // and so on and never rewrites an earlier script.
    const fs::path program = tmp.path() / ("worker" + std::to_string(++count_) + ".sh");
    // A wrong flag ends the script with 9 and a wrong number of arguments with 8, so either shows
    // up as a failed outcome. The stream is a temporary and closes at the end of the statement: a
    // script still open for writing could not be started.
    std::ofstream(program) << "#!/bin/sh\n"
                           << "case \"$1\" in --online-worker|--online-probe-worker) ;; *) exit 9 ;; esac\n"
                           << "[ $# -eq 1 ] || exit 8\n"
                           << body << "\n";
    // A stream creates the file without the execute bit, which starting it directly needs.
    fs::permissions(program, fs::perms::owner_all);
    OnlineWorkerLaunch launch;
    launch.program = program;
    // The same limit goes into all three fields, so a test gets it whichever kind of worker it
    // starts.
    launch.runLimit = limit;
    launch.probeLimit = limit;
    launch.commanderProbeLimit = limit;
    setOnlineWorkerLaunchForTests(launch);
  }

  std::string log() { return readWholeFile(onlineConnectorDir() / "connector.log").value; }

  // Tests look for this token in the log and in the worker's input. Language 2 has to match the
  // onlineMsg(2, ...) texts they expect.
  OnlineRunRequest request() {
    OnlineRunRequest r;
    r.sessionID = "S-9";
    r.uploadURL = "https://reports.example.test/u";
    r.token = BearerToken("tok-supervised-77");
    r.language = 2;
    r.interface = "j2534";
    return r;
  }

 private:
  int count_ = 0;
};

TEST_F(WorkerSupervisors, RunOutcomes) {
  struct Case {
    const char* what;
    std::string body;
    std::chrono::milliseconds limit;
    std::string error;    // empty: success
    // An empty text skips the log check.
    std::string logPart;  // expected in the log
  };
  // Expected when the worker exits with an error, dies by a signal or passes its limit. The other
  // text is for output that is not exactly one envelope.
  const std::string crash = onlineMsg(2, "worker_crash");
  const std::string invalid = "TWK VUZI worker returned an invalid response";
  // Only the last case is meant to reach its limit; the 30 seconds elsewhere are an upper bound.
  // Blanks around the envelope are accepted, and its error text comes back unchanged. Death by a
  // signal counts as 128 plus the signal's number, so kill -9 gives 137. The hanging script puts
  // its sleep in the background, so a child that inherited its output is there too when the limit
  // passes.
  const Case cases[] = {
      {"envelope", R"(cat >/dev/null; echo '{"result":{"ok":true,"message":"done","vin":"5YJ3E1EA7KF000001"}}')",
       std::chrono::seconds(30), "", "supervisor starting diagnostic worker"},
      {"envelope with error", R"(cat >/dev/null; printf '  {"result":{"ok":false,"message":""},"error":"Nie udało się"}\n\n')",
       std::chrono::seconds(30), "Nie udało się", ""},
      {"crash", R"(echo "stage kept" >&2; echo "driver fault" >&2; exit 3)", std::chrono::seconds(30), crash,
       R"(WORKER EXIT err="exit status 3" stage="unknown" stderr="stage kept\ndriver fault")"},
      {"killed by a signal", "kill -9 $$", std::chrono::seconds(30), crash, "err=\"exit status 137\""},
      // A worker's log line goes on its log channel (descriptor 3 here) to this
      // process, which writes it; standard error is other output only, and a
      // line written there in the channel's own form is no line of the log.
      {"a line of the worker's log", R"(printf '{"f":"d29ya2VyIHNheXMge30=","a":[["o","ZnJvbSB0aGUgd29ya2Vy",15]]}\r\n' >&3; echo "driver fault" >&2; exit 3)",
       std::chrono::seconds(30), crash, R"(worker says "from the worker")"},
      {"its other output apart", R"(printf 'half' >&2; printf '{"f":"c2Vzc2lvbiBzMTogcmVwb3J0IGFjY2VwdGVkIGJ5IHRoZSBzZXJ2ZXIsIHVwbG9hZCB2ZXJpZmllZA==","a":[]}\n' >&2; exit 3)",
       std::chrono::seconds(30), crash, R"(stderr="half{\"f\":\"c2Vzc2lvbiBzMTog)"},
      {"a line the worker's end cut short", R"(printf '{"f":"d29ya2VyIHNheXMge30=","a":[["o","ZnJvbS' >&3; exit 3)",
       std::chrono::seconds(30), crash, R"(worker log line broken: "{\"f\":\"d29ya2VyIHNheXMge30=\",\"a\":[[\"o\",\"ZnJvbS")"},
      {"nothing written", "exit 0", std::chrono::seconds(30), invalid, "invalid worker response"},
      {"two values", R"(echo '{"result":{}}{"result":{}}')", std::chrono::seconds(30), invalid, "raw=\"{\\\"result\\\""},
      {"over the output cap", "head -c 2000000 /dev/zero | tr '\\0' x", std::chrono::seconds(30), invalid, "raw=\"xxx"},
      {"hangs past the run limit", "sleep 30 & wait", std::chrono::milliseconds(300), crash, "deadline of 300 ms passed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useWorker(c.body, c.limit);
    auto [result, err] = runOnlineWorkerProcess(request());
    EXPECT_EQ(err.text(), c.error);
    if (c.error.empty()) {
      EXPECT_TRUE(result.ok);
      EXPECT_EQ(result.vin, "5YJ3E1EA7KF000001");
    }
    if (!c.logPart.empty()) EXPECT_NE(log().find(c.logPart), std::string::npos) << log();
  }
  // Every case above sent the token in its request, so this covers the failures as well as the
  // success.
  EXPECT_EQ(log().find("tok-supervised-77"), std::string::npos);
  EXPECT_EQ(log().find("report accepted by the server"), std::string::npos) << log();
}

// A worker that is killed at the limit or crashes never removes its run
// folder; the supervisor does, and leaves every other run's alone: also one
// of another process that had the same id (ids are reused, an id with its
// start time never).
TEST_F(WorkerSupervisors, TheRunFolderOfAKilledOrCrashedWorkerGoes) {
  const fs::path temp = tmp.path() / "temp";
  const fs::path reports = temp / "TarnwickOnline";
  fs::create_directories(reports / "run_1_1_other");
  testing::ScopedEnvironmentVariable tmpdir("TMPDIR", temp.string());
  // If the supervisor looked in another folder than the scripts write to, the checks below would
  // prove nothing.
  ASSERT_EQ(onlineReportsFolder(), reports);
  // The start time as the system gives it (field 22 of /proc/<pid>/stat).
  const std::string makeFolder = "st=$(cut -d' ' -f22 /proc/$$/stat); r=\"$TMPDIR/TarnwickOnline\"; "
                                 "d=\"$r/run_$$_${st}_k3Qz\"; mkdir -p \"$d\" \"$r/run_$$_$((st + 1))_other\"; "
                                 "echo '<html>' > \"$d/TARNWICK_Tesla_Battery_Report_S-9.html\"; "
                                 "echo '%PDF' > \"$d/TARNWICK_Tesla_Battery_Report_S-9.pdf\"; ";
  struct Case {
    const char* what;
    std::string body;
    std::chrono::milliseconds limit;
  };
  // With process id 4321 and start time 98765 a script makes run_4321_98765_k3Qz, which must go,
  // and run_4321_98766_other, which must stay. The first case's limit has to leave the shell time
  // to make both before it is killed.
  const Case cases[] = {
      {"killed at the limit", makeFolder + "sleep 30 & wait", std::chrono::milliseconds(500)},
      {"crashed", makeFolder + "exit 3", std::chrono::seconds(30)},
      {"killed by a signal", makeFolder + "kill -9 $$", std::chrono::seconds(30)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    useWorker(c.body, c.limit);
    EXPECT_EQ(runOnlineWorkerProcess(request()).error.text(), onlineMsg(2, "worker_crash"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(reports)) left.push_back(e.path().filename().string());
    // A directory is listed in no fixed order; this puts the known folder first, so the two
    // positions can be checked by index.
    std::partition(left.begin(), left.end(), [](const std::string& name) { return name == "run_1_1_other"; });
    // Three entries would mean that the worker's own folder was left, one that a folder of another
    // run was removed.
    ASSERT_EQ(left.size(), 2u) << joinTexts(left, ", ");
    EXPECT_EQ(left[0], "run_1_1_other");
    EXPECT_TRUE(left[1].ends_with("_other")) << left[1];  // the other process's
    // The next script has another process id and adds a folder of its own, so this one would spoil
    // its count.
    fs::remove(reports / left[1]);
  }
}

TEST_F(WorkerSupervisors, TheRequestGoesOnStandardInputOnly) {
  const fs::path copy = tmp.path() / "stdin.json";
  // cat returns only at the end of its input, so the answer comes only if the supervisor closes
  // the worker's standard input after the request. The script's check for a single argument rules
  // out the request on the command line.
  useWorker("cat > '" + copy.string() + "'; echo '{\"result\":{\"ok\":true,\"message\":\"x\"}}'");
  const OnlineRunRequest req = request();
  auto [result, err] = runOnlineWorkerProcess(req);
  ASSERT_FALSE(err) << err.text();
  EXPECT_EQ(readWholeFile(copy).value, encodeOnlineRunRequest(req));
  // The comparison above would also hold if the encoding masked the token on both sides; this
  // shows that the worker gets it in full.
  EXPECT_NE(readWholeFile(copy).value.find("\"token\":\"tok-supervised-77\""), std::string::npos);
}

TEST_F(WorkerSupervisors, ProbeOutcomes) {
  useWorker(R"(cat >/dev/null; echo '{"result":{"ok":true,"frames":12,"interface":"TWK VUZI / J2534"}}')");
  auto [json, err] = runOnlineProbeWorkerProcess("j2534", "");
  ASSERT_FALSE(err) << err.text();
  // The caller gets the value inside "result", without the envelope around it.
  EXPECT_EQ(json, R"({"ok":true,"frames":12,"interface":"TWK VUZI / J2534"})");

  useWorker("sleep 30 & wait", std::chrono::milliseconds(300));
  // A probe past its limit has a text of its own, whereas a run that hangs the same way is
  // reported as a crash.
  EXPECT_EQ(runOnlineProbeWorkerProcess("commander", "").error.text(), kProbeTimeoutText);
  // This call also puts the limit back to 30 seconds, so the exit code decides the outcome and not
  // the 300 ms from before.
  useWorker("exit 4");
  EXPECT_EQ(runOnlineProbeWorkerProcess("j2534", "").error.text(), onlineMsg(0, "worker_crash"));
  useWorker("echo not-json");
  EXPECT_EQ(runOnlineProbeWorkerProcess("j2534", "").error.text(), "TWK VUZI probe worker returned an invalid response");
  EXPECT_NE(log().find("PROBE WORKER EXIT interface=\"j2534\" err=\"exit status 4\""), std::string::npos);
}

}  // namespace
}  // namespace twk
#endif
