#pragma once
// The connector's technical log "connector.log" and stage file "last_stage.txt",
// kept for the maker's support in the connector folder of the user's local
// application data.
//
// A log line is a format in fmt's "{}" syntax and a few arguments. The format
// is a literal of the program and its words stand as written. Only numbers,
// literal texts of the program, errors and wrapped outside texts are accepted
// as arguments: a text that came from a request, a peer or the bus goes in
// through fromOutside() and is logged cut to length, scrubbed of the
// registered secrets, and quoted, an error's text the same, and a BearerToken
// prints as "[redacted]". A worker formats no line itself: it hands the format
// and the values to the agent (online/log_forwarding.h).
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/clock.h"
#include "common/error.h"
#include "common/secret_redaction.h"
#include "online/bearer_token.h"
#include "online/log_redaction.h"

namespace twk {

namespace platform {
class RewritableFile;
}

inline constexpr std::uintmax_t kConnectorLogRotateBytes = 5u << 20;  // then "connector.log.1"
inline constexpr std::size_t kLoggedOutsideTextBytes = 200;
// What is read of an outside text for its line: the logged part and enough
// beyond it to find any accepted token written across the cut. The rest is
// only counted.
inline constexpr std::size_t kOutsideTextReadBytes =
    kLoggedOutsideTextBytes + kMaxLogSecretBytes * kSecretFormBytesPerByte;

// "Tarnwick/TWKDIAGConnector/logs" under LOCALAPPDATA, or under the temporary
// folder when that variable is empty.
std::filesystem::path onlineConnectorDir();

// A text from outside the program: logged in double quotes with escapes, at
// most kLoggedOutsideTextBytes of it.
struct OutsideText {
  std::string_view text;
};
inline OutsideText fromOutside(std::string_view text) { return {text}; }

struct LogForwarding;

// One argument of a log line.
class LogArg {
 public:
  template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
  LogArg(T v) : kind_(std::is_signed_v<T> ? Kind::Signed : Kind::Unsigned) {
    if constexpr (std::is_signed_v<T>) i_ = v;
    else u_ = v;
  }
  template <class T>
    requires std::is_same_v<T, bool>  // no pointer may pass for a bool
  LogArg(T v) : kind_(Kind::Text), text_(v ? "true" : "false") {}
  LogArg(double v) : kind_(Kind::Real), d_(v) {}
  // Literal texts of the program itself.
  template <std::size_t N>
  LogArg(const char (&literal)[N]) : kind_(Kind::Text), text_(literal, N - 1) {}
  LogArg(OutsideText t);
  // Error texts carry what peers and parsers said, so they are quoted too.
  LogArg(const Error& e);
  LogArg(const BearerToken&) : kind_(Kind::Text), text_(kRedactedMark) {}

  // Text: the program's own; Outside: the first kOutsideTextReadBytes of a
  // text from outside, as it came.
  enum class Kind { Signed, Unsigned, Real, Text, Outside };
  Kind kind() const { return kind_; }
  int64_t signedValue() const { return i_; }
  uint64_t unsignedValue() const { return u_; }
  double realValue() const { return d_; }
  const std::string& text() const { return text_; }
  // The whole outside text's length.
  std::size_t outsideBytes() const { return outsideBytes_; }

 private:
  friend struct LogForwarding;
  LogArg(Kind kind, std::string text, std::size_t outsideBytes)
      : kind_(kind), text_(std::move(text)), outsideBytes_(outsideBytes) {}

  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string text_;
  std::size_t outsideBytes_ = 0;
};

// The cut, scrubbed, escaped and quoted form of an outside text: at most
// kLoggedOutsideTextBytes of it (a token across the cut goes whole under its
// mark), then how many bytes were left out. `text` holds the beginning of a
// text of `wholeBytes`.
std::string quoteOutsideText(std::string_view text, std::size_t wholeBytes);
std::string quoteOutsideText(std::string_view text);

// The format of a line: a literal of the program, never a text from outside.
struct LogFormat {
  template <std::size_t N>
  constexpr LogFormat(const char (&literal)[N]) : text(literal, N - 1) {}
  std::string_view text;

 private:
  friend struct LogForwarding;
  struct Forwarded {};
  constexpr LogFormat(Forwarded, std::string_view t) : text(t) {}
};

// One formatted line; only formatLogLine makes one, so every value in it came
// through a LogArg.
class LogLine {
 public:
  const std::string& text() const { return text_; }

 private:
  friend LogLine formatLogLine(LogFormat format, std::span<const LogArg> args);
  explicit LogLine(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Formats a line; a format that does not fit its arguments gives the format
// and the arguments side by side rather than nothing.
LogLine formatLogLine(LogFormat format, std::span<const LogArg> args);
inline LogLine formatLogLine(LogFormat format, std::initializer_list<LogArg> args = {}) {
  return formatLogLine(format, std::span<const LogArg>(args.begin(), args.size()));
}

// Appends "<RFC 3339 local time, whole seconds> <line>\n" to connector.log
// in the folder, rotating the log to connector.log.1 once it would pass 5 MiB.
// Failures are ignored: the log never makes an operation fail.
void appendTechnicalLogLine(const std::filesystem::path& dir, const LogLine& line, TimePoint t = now());

// One line: appended to connector.log, or in a worker handed to its supervisor.
void writeTechnicalLogLine(LogFormat format, std::initializer_list<LogArg> args);

template <class... A>
void onlineTechnicalLog(LogFormat format, const A&... args) {
  writeTechnicalLogLine(format, {LogArg(args)...});
}

// In a worker, first thing: every line from now on goes to the supervisor on
// the worker's log channel; the supervisor alone knows every token to keep out
// of it, and stamps the line's time.
void forwardTechnicalLogToSupervisor();

// The stage file of one folder: held open from the first stage on and rewritten
// in place ("<time> | <stage>\r\n"), so that a supervisor can tell where its
// worker stopped.
class OnlineStageFile {
 public:
  explicit OnlineStageFile(std::filesystem::path dir);
  ~OnlineStageFile();
  OnlineStageFile(const OnlineStageFile&) = delete;
  OnlineStageFile& operator=(const OnlineStageFile&) = delete;

  void write(std::string_view stage, TimePoint t = now());
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::mutex mu_;
  std::filesystem::path dir_;
  std::unique_ptr<platform::RewritableFile> file_;  // guarded by mu_
};

// The stage line for a time: "<RFC 3339 local, whole seconds> | <stage>\r\n".
std::string onlineStageLine(std::string_view stage, TimePoint t);

// Rewrites last_stage.txt in the connector folder, keeping it open for the
// next stage. Failures are ignored.
void onlineStage(std::string_view stage);
// Lets the held stage file go (the end of a job); the next stage opens it again.
void closeOnlineStageFile();

// The stage file's first line, trimmed, or "unknown" when it cannot be read.
std::string readOnlineLastStage(const std::filesystem::path& dir);
std::string readOnlineLastStage();

}  // namespace twk
