// What a page or a worker may hand the agent: any bytes as a run request, a
// probe request, a worker's envelope or a query. Failures carry only the
// program's fixed texts, and a decoded request survives its own encoding.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "online/agent_routes.h"
#include "online/online_records.h"

namespace {

void expectFixedText(const twk::Error& err) {
  if (!err) return;
  const std::string& t = err.text();
  if (t != twk::kJSONEndOfInput && t != twk::kJSONSyntax && t != twk::kJSONNotObject && t != twk::kJSONFieldType) {
    std::fprintf(stderr, "decoder text is not one of the fixed texts: %s\n", t.c_str());
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto [req, err] = twk::decodeOnlineRunRequest(text);
  expectFixedText(err);
  if (!err) {
    auto [again, againErr] = twk::decodeOnlineRunRequest(twk::encodeOnlineRunRequest(req));
    if (againErr || again.sessionID != req.sessionID || again.uploadURL != req.uploadURL ||
        again.token.secretValue() != req.token.secretValue() || again.language != req.language ||
        again.interface != req.interface)
      std::abort();
    (void)twk::validateOnlineRunRequest(req);
  }
  expectFixedText(twk::decodeOnlineProbeWorkerRequest(text).error);
  expectFixedText(twk::decodeOnlineStringField(text, "read_session_id").error);
  auto [envelope, envErr] = twk::parseOnlineWorkerEnvelope(text);
  expectFixedText(envErr);
  if (!envErr && twk::parseOnlineWorkerEnvelope(twk::encodeOnlineWorkerEnvelope(envelope)).error) std::abort();
  auto [probe, probeErr] = twk::parseOnlineProbeWorkerEnvelope(text);
  expectFixedText(probeErr);
  if (!probeErr && twk::parseOnlineProbeWorkerEnvelope(twk::encodeOnlineProbeWorkerEnvelope(probe)).error) std::abort();
  (void)twk::queryParameter(text, "interface");
  return 0;
}
