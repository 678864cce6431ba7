// The status hand-off while a job runs: the status line says what the job
// does, other tasks' texts wait for its end, and a reader's repeated progress
// is left out.
#include "services/status.h"

#include <gtest/gtest.h>

#include <optional>

#include "services/language.h"

namespace twk {
namespace {

class StatusHandOff : public ::testing::Test {
 protected:
  void SetUp() override { (void)takePendingStatus(); }
  void TearDown() override { (void)takePendingStatus(); }
};

TEST_F(StatusHandOff, AJobKeepsTheStatusLineAndTheLastOtherTextFollowsIt) {
  std::optional<StatusJob> job;
  job.emplace();
  setJobStatus("Raport baterii: zbieranie snapshotu wybranego dekodera…");
  setProgressStatus("Nissan Leaf: odczyt 96 napięć cel LBC…");
  setStatus("Przerwano żądanie BMS — utracono połączenie CAN.");
  setStatus("Zatrzymano podsłuch CAN.");
  EXPECT_EQ(takePendingStatus(), "Raport baterii: zbieranie snapshotu wybranego dekodera…");
  setJobStatus("Generowanie raportu baterii PDF…");
  EXPECT_EQ(takePendingStatus(), "Generowanie raportu baterii PDF…");
  setJobStatus("Zapisano raport baterii PDF: C:\\r.pdf");
  EXPECT_EQ(takePendingStatus(), "Zapisano raport baterii PDF: C:\\r.pdf");
  job.reset();
  // The reader's progress was left out; the last other text comes now, with
  // the text as it was handed over.
  std::string original;
  EXPECT_EQ(takePendingStatus(&original), "Zatrzymano podsłuch CAN.");
  EXPECT_EQ(original, "Zatrzymano podsłuch CAN.");
  EXPECT_EQ(takePendingStatus(), "") << "shown once";
  // With no job, everything is shown as it comes.
  setProgressStatus("Nissan Leaf: odczyt 96 napięć cel LBC…");
  EXPECT_EQ(takePendingStatus(), "Nissan Leaf: odczyt 96 napięć cel LBC…");
}

TEST_F(StatusHandOff, TwoJobsHoldTheOtherTextsUntilBothEnded) {
  std::optional<StatusJob> report, pdf;
  report.emplace();
  pdf.emplace();
  setStatus("Zatrzymano podsłuch CAN.");
  pdf.reset();
  EXPECT_EQ(takePendingStatus(), "");
  report.reset();
  EXPECT_EQ(takePendingStatus(), "Zatrzymano podsłuch CAN.");
}

TEST_F(StatusHandOff, AWaitingLineIsReplacedOnlyWhileItIsTheLastText) {
  const char* waiting = "Podsłuch CAN uruchomiony — oczekiwanie na pierwszą ramkę.";
  const char* receiving = "Podsłuch CAN aktywny — odbierane są ramki.";
  setStatus(waiting);
  replaceStatus(waiting, receiving);
  EXPECT_EQ(takePendingStatus(), receiving);
  setStatus(waiting);
  setStatus("Połączono.");
  replaceStatus(waiting, receiving);
  EXPECT_EQ(takePendingStatus(), "Połączono.");
  uiLanguage = 2;
  setStatus(waiting);
  replaceStatus(waiting, receiving);
  EXPECT_EQ(takePendingStatus(), "CAN-Mitschnitt aktiv — Frames werden empfangen.");
  uiLanguage = 0;
}

}  // namespace
}  // namespace twk
