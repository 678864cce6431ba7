// The run supervisor on Windows against a stand-in worker that crashes or
// hangs with its report files left behind and a child of its own holding the
// PDF open.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/file_write.h"
#include "common/path_text.h"
#include "common/text.h"
#include "online/online_messages.h"
#include "online/online_report_run.h"
#include "online/worker_supervisors.h"
#include "testsupport/environment.h"
#include "testsupport/temp_dir.h"
#include "testsupport/win32/program_process.h"

namespace twk {
namespace {
namespace fs = std::filesystem;

bool processEnded(DWORD id) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!h) return true;
  const bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return ended;
}

// Whatever way the worker ends, its run folder goes once every process of its
// job has ended (the child that held the PDF open among them), and only its
// own: the folder of another process that had the same id stays.
TEST(WorkerSupervisorsWin32, TheRunFolderOfAKilledOrCrashedWorkerGoesOnceItsWholeJobHasEnded) {
  testing::TempDir tmp("supervisors_win32");
  const fs::path temp = tmp.path() / "temp";
  const fs::path reports = temp / "TarnwickOnline";
  fs::create_directories(reports / "run_1_1_other");
  testing::ScopedEnvironmentVariable local("LOCALAPPDATA", tmp.text());
  testing::ScopedEnvironmentVariable tempVar("TEMP", utf8FromPath(temp));
  testing::ScopedEnvironmentVariable tmpVar("TMP", utf8FromPath(temp));
  const fs::path childFile = tmp.path() / "child.txt";
  testing::ScopedEnvironmentVariable child("TWK_STANDIN_WORKER_CHILD", utf8FromPath(childFile));
  ASSERT_EQ(onlineReportsFolder(), reports);
  OnlineWorkerLaunch launch;
  launch.program = testing::besideTestProgram(L"twk_standin_worker.exe");
  struct Case {
    const char* mode;
    std::chrono::milliseconds limit;
  };
  for (const Case& c : {Case{"crash", std::chrono::seconds(60)}, Case{"hang", std::chrono::milliseconds(3000)}}) {
    SCOPED_TRACE(c.mode);
    testing::ScopedEnvironmentVariable mode("TWK_STANDIN_WORKER", c.mode);
    std::error_code ec;
    fs::remove(childFile, ec);
    launch.runLimit = c.limit;
    setOnlineWorkerLaunchForTests(launch);
    OnlineRunRequest req;
    req.sessionID = "S-9";
    req.uploadURL = "https://reports.example.test/u";
    req.token = BearerToken("tok-supervised-win-77");
    req.language = 1;
    EXPECT_EQ(runOnlineWorkerProcess(req).error.text(), onlineMsg(1, "worker_crash"));
    const std::string childID(trimSpace(readWholeFile(childFile).value));
    ASSERT_FALSE(childID.empty()) << "the worker's child never held the PDF";
    EXPECT_TRUE(processEnded(static_cast<DWORD>(std::stoul(childID))));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(reports)) left.push_back(utf8FromPath(e.path().filename()));
    std::partition(left.begin(), left.end(), [](const std::string& name) { return name == "run_1_1_other"; });
    ASSERT_EQ(left.size(), 2u) << joinTexts(left, ", ");
    EXPECT_EQ(left[0], "run_1_1_other");
    EXPECT_TRUE(left[1].ends_with("_other")) << left[1];  // the other process's
    fs::remove(reports / left[1], ec);
  }
  setOnlineWorkerLaunchForTests(OnlineWorkerLaunch{});
}

}  // namespace
}  // namespace twk
