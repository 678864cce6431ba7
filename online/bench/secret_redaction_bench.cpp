// How long a peer's crafted text holds its reader while the secrets go: the
// upload's refusal (a 256 KiB reply), the agent's own log line of a request
// field (64 KiB) and an SMTP reply (1 MiB), each against the token or password
// that costs the scrub most: one that begins or ends with a piece of the mark
// "[redacted]", and a 16 KiB one (of bytes that repeat nowhere in it, and of
// two bytes over and over) with a reply of near-matches and its
// percent-encoded echo. Each figure is the milliseconds of one call.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "common/secret_redaction.h"
#include "common/secret_text.h"
#include "online/bearer_token.h"
#include "online/log_redaction.h"
#include "online/report_upload.h"
#include "online/technical_log.h"
#include "report/smtp_client.h"
#include "testsupport/bench_figure.h"

namespace twk {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kReplyBytes = 256 * 1024;
constexpr std::size_t kLogFieldBytes = 64 * 1024;
constexpr std::size_t kTokenBytes = 16 * 1024;

// A 16 KiB token of visible characters that repeat nowhere in it.
std::string longToken() {
  std::string t;
  for (std::size_t i = 0; t.size() < kTokenBytes; ++i) t += static_cast<char>('!' + (i * 7 + i / 94) % 94);
  return t;
}

std::string repeatedTo(std::string_view unit, std::size_t bytes) {
  std::string s;
  while (s.size() < bytes) s += unit;
  s.resize(bytes);
  return s;
}

std::string percentEncoded(std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

struct Crafted {
  const char* name;
  std::string secret;
  std::string text;
};

// The texts, cut to `bytes`: a token holding the end of the mark and a reply of
// that end and one byte over and over; a token ending with the mark's start
// before a mark; a long token whose reply is its own beginning again and again
// (each start almost matches), and its percent-encoded echo; the same for a
// token that repeats two bytes: each escape's last digit may begin it again.
std::vector<Crafted> craftedTexts(std::size_t bytes) {
  const std::string token = longToken();
  const std::string nearMiss = token.substr(0, token.size() - 1) + "\x01";
  const std::string repeating = repeatedTo("a1", kTokenBytes);
  const std::string repeatingMiss = repeating.substr(0, repeating.size() - 1) + "\x01";
  return {
      {"mark_end", "dacted]A", "dacted]" + std::string(bytes - 7, 'A')},
      {"mark_start", "AAAAAAAA[redac", std::string(bytes - 10, 'A') + "[redacted]"},
      {"long_token", token, repeatedTo(nearMiss, bytes)},
      {"long_token_percent", token, repeatedTo(percentEncoded(nearMiss), bytes)},
      {"repeating_token", repeating, repeatedTo(repeatingMiss, bytes)},
      {"repeating_token_percent", repeating, repeatedTo(percentEncoded(repeatingMiss), bytes)},
      // Runs of escapes that never complete, between marks, and a token that
      // begins with the mark's end.
      {"percent_runs", "dacted]A", repeatedTo("[redacted]" + std::string(64, '%'), bytes)},
      {"percent4_runs", "dacted]A", repeatedTo("[redacted]" + repeatedTo("%4", 64), bytes)},
      {"json_unit_runs", "dacted]A", repeatedTo("[redacted]" + repeatedTo("\\u00", 64), bytes)},
  };
}

template <class F>
void timeEachCall(benchmark::State& state, const std::string& key, F&& call) {
  double total = 0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    call();
    total += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ++runs;
  }
  state.counters[key] = total / static_cast<double>(runs);
}

void registerCases() {
  for (const Crafted& c : craftedTexts(kReplyBytes)) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("redact_secrets_256k_" + name).c_str(), [c, name](benchmark::State& state) {
      const std::string key = bench::promiseFigure("redact_secrets_256k_" + name + "_ms", "ms");
      const std::string_view secrets[] = {c.secret};
      timeEachCall(state, key, [&] { benchmark::DoNotOptimize(redactSecrets(c.text, secrets)); });
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("upload_refusal_256k_" + name).c_str(), [c, name](benchmark::State& state) {
      const std::string key = bench::promiseFigure("upload_refusal_256k_" + name + "_ms", "ms");
      const BearerToken token(c.secret);
      timeEachCall(state, key, [&] { benchmark::DoNotOptimize(refusalReplyText(c.text, token)); });
    })->Unit(benchmark::kMillisecond);
  }
  for (const Crafted& c : craftedTexts(kLogFieldBytes)) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("log_field_64k_" + name).c_str(), [c, name](benchmark::State& state) {
      const std::string key = bench::promiseFigure("log_field_64k_" + name + "_ms", "ms");
      const std::vector<std::string> saved = registeredLogSecrets();
      restoreLogSecrets({c.secret});
      timeEachCall(state, key, [&] { benchmark::DoNotOptimize(quoteOutsideText(c.text)); });
      restoreLogSecrets(saved);
    })->Unit(benchmark::kMillisecond);
  }
}

// A mail server whose greeting is the whole crafted reply: 256 lines of 4 KiB.
class CraftedGreeting : public platform::MailConnection {
 public:
  explicit CraftedGreeting(std::string reply) : reply_(std::move(reply)) {}
  Result<std::string> readSome(platform::Deadline) override {
    if (reply_.empty()) return {{}, Error("closed")};
    return {std::exchange(reply_, {}), {}};
  }
  Error writeAll(std::string_view, platform::Deadline) override { return {}; }
  Error startTLS(std::string_view, platform::Deadline) override { return {}; }
  void close() override {}

 private:
  std::string reply_;
};

std::string smtpReplyOf(std::string_view text) {
  std::string reply;
  constexpr std::size_t kLineText = 4096 - 6;  // "554-" and CR LF
  for (std::size_t at = 0, n = 0; at < text.size() && n < 256; at += kLineText, ++n) {
    const bool last = at + kLineText >= text.size() || n == 255;
    reply += last ? "554 " : "554-";
    reply += text.substr(at, kLineText);
    reply += "\r\n";
  }
  return reply;
}

void registerSmtpCases() {
  for (const Crafted& c : craftedTexts(1 << 20)) {
    const std::string name = c.name;
    benchmark::RegisterBenchmark(("smtp_reply_1m_" + name).c_str(), [c, name](benchmark::State& state) {
      const std::string key = bench::promiseFigure("smtp_reply_1m_" + name + "_ms", "ms");
      const std::string reply = smtpReplyOf(c.text);
      MailSettings settings;
      settings.serverHost = "mail.example.com";
      settings.senderAddress = "raporty@example.com";
      const SecretText password(c.secret);
      timeEachCall(state, key, [&] {
        SmtpRoute route = smtpRouteNow(settings);
        route.connect = [&reply](std::string_view, uint16_t, bool, platform::Deadline) {
          return Result<std::unique_ptr<platform::MailConnection>>{std::make_unique<CraftedGreeting>(reply), {}};
        };
        benchmark::DoNotOptimize(smtpSendSSL(route, password, {"m", "m"}, "a@example.com"));
      });
    })->Unit(benchmark::kMillisecond);
  }
}

// The technical log's store filled token by token as the agent fills it
// (`count` tokens of `bytes` each, kLogSecretsBytes together), and then the
// first log line of a 64 KiB field: the line pays for whatever the last token
// left to be done. Also what a registration and the line of its request cost
// the agent's serving thread, on the mean and at most.
void registerStoreCase(const std::string& name, std::size_t count, std::size_t bytes) {
  benchmark::RegisterBenchmark(name.c_str(), [name, count, bytes](benchmark::State& state) {
    const std::string lineKey = bench::promiseFigure("log_first_line_after_token_" + name + "_ms", "ms");
    const std::string meanKey = bench::promiseFigure("log_register_token_mean_" + name + "_ms", "ms");
    const std::string mostKey = bench::promiseFigure("log_register_token_most_" + name + "_ms", "ms");
    const std::vector<std::string> saved = registeredLogSecrets();
    for (auto _ : state) {
      restoreLogSecrets({});
      std::string first;
      double total = 0, most = 0;
      for (std::size_t i = 0; i < count; ++i) {
        std::string t = "tok" + std::to_string(i) + "-";
        while (t.size() < bytes) t += static_cast<char>('!' + (i * 31 + t.size() * 7) % 94);
        if (i == 0) first = t;
        // The agent logs the request whose token it registers.
        const auto start = Clock::now();
        registerLogSecret(t);
        benchmark::DoNotOptimize(quoteOutsideText("POST /run"));
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        total += ms;
        most = std::max(most, ms);
      }
      const std::string field = repeatedTo(first.substr(0, bytes - 1) + "\x01", kLogFieldBytes);
      const auto start = Clock::now();
      benchmark::DoNotOptimize(quoteOutsideText(field));
      state.counters[lineKey] = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      state.counters[meanKey] = total / static_cast<double>(count);
      state.counters[mostKey] = most;
    }
    restoreLogSecrets(saved);
  })->Unit(benchmark::kMillisecond)->Iterations(1);
}

const bool registered = (registerCases(), registerSmtpCases(), registerStoreCase("4096x64", 4096, 64),
                         registerStoreCase("16x16k", 16, kTokenBytes), true);

}  // namespace
}  // namespace twk
