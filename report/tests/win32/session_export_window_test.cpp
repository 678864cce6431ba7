// The export button of the real window: the dashboard line read from the
// window, the page written into the Sessions folder and opened by the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/command_tasks.h"
#include "app/controls.h"
#include "app/ui_ops.h"
#include "common/file_write.h"
#include "common/path_text.h"
#include "link/usb_monitor.h"
#include "testsupport/win32/desktop_session.h"
#include "testsupport/win32/dialog_recorder.h"
#include "vehicle/frame_queue.h"

namespace twk {
namespace {

using testing::DesktopSession;

TEST(SessionExportWindow, TheButtonWritesAndOpensThePage) {
  setUSBQueryForTests([] { return USBQueryResult{USBQueryResult::Outcome::Unknown, kNoUSBDeviceText}; });
  testing::DialogRecorder dialogs;
  DesktopSession s({"tesla"});
  ASSERT_NE(s.window(), nullptr);
  s.onWindowThread([] { setText(dashStatusLine, "Stan: <próba> & \"test\""); });
  CANFrame f;
  f.ID = 0x18DAF1DB;
  f.Time = now();
  f.Data = FrameData{0x62, 0xF1, 0x90};
  enqueueFrame(f);  // the window's tick moves it into the session store
  ASSERT_TRUE(testing::pumpUntil([] { return snapshotStoredFrames().size() == 1; }, 10000));

  s.command(1503);
  std::string opened;
  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        for (const auto& r : dialogs.all()) {
          if (r.kind == "open") opened = r.text;
        }
        return !opened.empty();
      },
      20000));
  EXPECT_TRUE(dialogs.messages().empty());
  const std::filesystem::path path = pathFromUtf8(opened);
  EXPECT_EQ(path.extension(), ".html");
  EXPECT_EQ(utf8FromPath(path.filename()).rfind("Raport_", 0), 0u);
  const Result<std::string> page = readWholeFile(path);
  ASSERT_FALSE(page.error) << page.error.text() << " " << opened;
  EXPECT_NE(page.value.find("<b>Status:</b> Stan: &lt;próba&gt; &amp; &#34;test&#34;<br>"), std::string::npos);
  EXPECT_NE(page.value.find("<td>RX</td><td>18DAF1DB</td><td>3</td><td>62 F1 90</td>"), std::string::npos);
  EXPECT_NE(page.value.find("<b>Liczba ramek w pamięci sesji:</b> 1</div>"), std::string::npos);

  ASSERT_TRUE(testing::pumpUntil(
      [&] {
        bool busy = true;
        s.onWindowThread([&] { busy = commandTaskRunning(1503); });
        return !busy;
      },
      20000));
  // The status line takes the text at the window's next tick.
  std::string status;
  EXPECT_TRUE(testing::pumpUntil(
      [&] {
        s.onWindowThread([&] { status = getText(statusLine); });
        return status == "Zapisano raport HTML: " + opened;
      },
      10000))
      << status;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  EXPECT_EQ(s.close(), 0);
}

}  // namespace
}  // namespace twk
