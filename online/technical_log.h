#pragma once
// The connector's technical log "connector.log" and stage file "last_stage.txt",
// kept for the maker's support in the connector folder of the user's local
// application data.
//
// A log line is a format in fmt's "{}" syntax and a few arguments. The format
// is a literal of the program and its words stand as written. Only numbers,
// literal texts of the program, errors and wrapped outside texts are accepted
// as arguments: a text that came from a request, a peer or the bus goes in
// through fromOutside() and is logged scrubbed of the registered secrets,
// quoted and cut to length, an error's text the same, and a BearerToken
// prints as "[redacted]".
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/clock.h"
#include "common/error.h"
#include "common/secret_redaction.h"
#include "online/bearer_token.h"

namespace twk {

namespace platform {
class RewritableFile;
}

inline constexpr std::uintmax_t kConnectorLogRotateBytes = 5u << 20;  // then "connector.log.1"
inline constexpr std::size_t kLoggedOutsideTextBytes = 200;

// "Tarnwick/TWKDIAGConnector/logs" under LOCALAPPDATA, or under the temporary
// folder when that variable is empty.
std::filesystem::path onlineConnectorDir();

// A text from outside the program: logged in double quotes with escapes, at
// most kLoggedOutsideTextBytes of it.
struct OutsideText {
  std::string_view text;
};
inline OutsideText fromOutside(std::string_view text) { return {text}; }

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

  enum class Kind { Signed, Unsigned, Real, Text };
  Kind kind() const { return kind_; }
  int64_t signedValue() const { return i_; }
  uint64_t unsignedValue() const { return u_; }
  double realValue() const { return d_; }
  const std::string& text() const { return text_; }

 private:
  Kind kind_;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double d_ = 0;
  std::string text_;
};

// The scrubbed, quoted, escaped and length-capped form of an outside text.
std::string quoteOutsideText(std::string_view text);

// The format of a line: a literal of the program, never a text from outside.
struct LogFormat {
  template <std::size_t N>
  constexpr LogFormat(const char (&literal)[N]) : text(literal, N - 1) {}
  std::string_view text;
};

// One formatted line; only formatLogLine makes one, so every value in it came
// through a LogArg.
class LogLine {
 public:
  const std::string& text() const { return text_; }

 private:
  friend LogLine formatLogLine(LogFormat format, std::initializer_list<LogArg> args);
  explicit LogLine(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Formats a line; a format that does not fit its arguments gives the format
// and the arguments side by side rather than nothing.
LogLine formatLogLine(LogFormat format, std::initializer_list<LogArg> args = {});

// Appends "<RFC 3339 local time, whole seconds> <line>\n" to connector.log
// in the folder, rotating the log to connector.log.1 once it would pass 5 MiB.
// Failures are ignored: the log never makes an operation fail.
void appendTechnicalLogLine(const std::filesystem::path& dir, const LogLine& line, TimePoint t = now());

template <class... A>
void onlineTechnicalLog(LogFormat format, const A&... args) {
  appendTechnicalLogLine(onlineConnectorDir(), formatLogLine(format, {LogArg(args)...}));
}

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
