#include "online/technical_log.h"

#include <fmt/args.h>
#include <fmt/format.h>

#include <atomic>
#include <fstream>
#include <system_error>
#include <vector>

#include "common/file_write.h"
#include "common/text.h"
#include "common/time_format.h"
#include "online/log_forwarding.h"
#include "online/log_redaction.h"
#include "platform/file_append.h"
#include "platform/process.h"
#include "platform/worker_process.h"

namespace twk {
namespace fs = std::filesystem;
namespace {

constexpr fs::perms kFolderMode = fs::perms::owner_all;
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

// The folder and any missing parents, each made owner-only when this call creates it.
bool ensureConnectorDir(const fs::path& dir) {
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return true;
  std::vector<fs::path> missing;
  for (fs::path p = dir; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(dir, ec);  // another process may make some of them meanwhile
  for (const fs::path& p : missing) fs::permissions(p, kFolderMode, fs::perm_options::replace, ec);
  return fs::is_directory(dir, ec);
}

std::string logTimeText(TimePoint t) { return formatRFC3339Local(t, Fraction::None); }

// The log's own escapes: quotes, backslashes, control characters and the
// three line ends of Unicode (U+0085, U+2028, U+2029), which many readers
// honour as well.
std::string escapedForLog(std::string_view text) {
  std::string escaped;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::string_view rest = text.substr(i);
    if (rest.starts_with("\xC2\x85") || rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
      escaped += fmt::format("\\u{:04x}", c == 0xC2 ? 0x85 : 0x2028 + (rest[2] == '\xA9'));
      i += c == 0xC2 ? 1 : 2;
      continue;
    }
    switch (c) {
      case '"': escaped += "\\\""; break;
      case '\\': escaped += "\\\\"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      case '\t': escaped += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) escaped += fmt::format("\\x{:02x}", c);
        else escaped += static_cast<char>(c);
    }
  }
  return escaped;
}

}  // namespace

fs::path onlineConnectorDir() {
  const std::string base = platform::environmentVariable("LOCALAPPDATA").value_or("");
  fs::path root;
  if (!base.empty()) {
    root = fs::path(std::u8string(base.begin(), base.end()));
  } else {
    std::error_code ec;
    root = fs::temp_directory_path(ec);
  }
  return root / "Tarnwick" / "TWKDIAGConnector" / "logs";
}

std::string quoteOutsideText(std::string_view text, std::size_t wholeBytes) {
  const LogSecrets secrets = currentLogSecrets();
  if (secrets.withheld) {
    std::string out = "\"";
    if (wholeBytes > 0) out += kRedactedMark;
    out += '"';
    return out;
  }
  // Cut first, with room for a token written across the cut, then scrubbed:
  // a long text costs no more than its kept part.
  const RedactedPrefix kept = secrets.redactor->redactPrefix(text.substr(0, kOutsideTextReadBytes), kLoggedOutsideTextBytes);
  // The escapes may write a secret of their own: a line break as "\n" in a
  // text beside the rest of a token that holds a backslash and an "n".
  std::string out = "\"";
  out += secrets.redactor->redact(escapedForLog(kept.text));
  out += '"';
  if (kept.textBytes < wholeBytes) out += fmt::format("...(+{} bytes)", wholeBytes - kept.textBytes);
  return out;
}

std::string quoteOutsideText(std::string_view text) { return quoteOutsideText(text, text.size()); }

LogArg::LogArg(OutsideText t)
    : kind_(Kind::Outside), text_(t.text.substr(0, kOutsideTextReadBytes)), outsideBytes_(t.text.size()) {}
LogArg::LogArg(const Error& e) : kind_(e ? Kind::Outside : Kind::Text), text_(e ? e.text() : "<nil>") {
  if (e) {
    outsideBytes_ = text_.size();
    if (text_.size() > kOutsideTextReadBytes) text_.resize(kOutsideTextReadBytes);
  }
}

LogLine formatLogLine(LogFormat logFormat, std::span<const LogArg> args) {
  const std::string_view format = logFormat.text;
  fmt::dynamic_format_arg_store<fmt::format_context> store;
  for (const LogArg& a : args) {
    switch (a.kind()) {
      case LogArg::Kind::Signed: store.push_back(a.signedValue()); break;
      case LogArg::Kind::Unsigned: store.push_back(a.unsignedValue()); break;
      case LogArg::Kind::Real: store.push_back(a.realValue()); break;
      case LogArg::Kind::Text: store.push_back(a.text()); break;
      case LogArg::Kind::Outside: store.push_back(quoteOutsideText(a.text(), a.outsideBytes())); break;
    }
  }
  std::string line;
  try {
    line = fmt::vformat(fmt::string_view(format.data(), format.size()), store);
  } catch (const fmt::format_error&) {
    line = quoteOutsideText(format);
    for (const LogArg& a : args) {
      line += ' ';
      switch (a.kind()) {
        case LogArg::Kind::Signed: line += std::to_string(a.signedValue()); break;
        case LogArg::Kind::Unsigned: line += std::to_string(a.unsignedValue()); break;
        case LogArg::Kind::Real: line += fmt::format("{}", a.realValue()); break;
        case LogArg::Kind::Text: line += a.text(); break;
        case LogArg::Kind::Outside: line += quoteOutsideText(a.text(), a.outsideBytes()); break;
      }
    }
  }
  // One event is one line, whatever a program text held. The values came
  // scrubbed; the program's own words hold no secret and stand as written.
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return LogLine(std::move(line));
}

void appendTechnicalLogLine(const fs::path& dir, const LogLine& message, TimePoint t) {
  if (!ensureConnectorDir(dir)) return;
  std::string line = logTimeText(t);
  line += ' ';
  line += message.text();
  line += '\n';
  const fs::path log = dir / "connector.log";
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log, ec);
  if (!ec && size + line.size() > kConnectorLogRotateBytes) {
    fs::rename(log, dir / "connector.log.1", ec);  // another writer may have rotated it first
  }
  (void)platform::appendToFile(log, line, kFileMode);
}

namespace {
std::atomic<bool> forwardingToSupervisor{false};
}  // namespace

void forwardTechnicalLogToSupervisor() {
  (void)platform::takeWorkerLogChannel();  // without one, standard error shows the lines to whoever ran us
  forwardingToSupervisor.store(true);
}

void writeTechnicalLogLine(LogFormat format, std::initializer_list<LogArg> args) {
  const std::span<const LogArg> values(args.begin(), args.size());
  if (forwardingToSupervisor.load()) writeForwardedLogLine(encodeForwardedLogLine(format, values));
  else appendTechnicalLogLine(onlineConnectorDir(), formatLogLine(format, values));
}

std::string onlineStageLine(std::string_view stage, TimePoint t) {
  std::string line = logTimeText(t);
  line += " | ";
  line += stage;
  line += "\r\n";
  return line;
}

OnlineStageFile::OnlineStageFile(fs::path dir) : dir_(std::move(dir)) {}
OnlineStageFile::~OnlineStageFile() = default;

void OnlineStageFile::write(std::string_view stage, TimePoint t) {
  const std::string line = onlineStageLine(stage, t);
  std::lock_guard lock(mu_);
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!file_) {
      if (!ensureConnectorDir(dir_)) return;
      auto [file, err] = platform::openRewritableFile(dir_ / "last_stage.txt", kFileMode);
      if (err) return;
      file_ = std::move(file);
    }
    if (!file_->rewrite(line)) return;
    file_.reset();  // a failed handle is opened afresh once
  }
}

namespace {
std::mutex processStageMu;
std::unique_ptr<OnlineStageFile> processStage;  // guarded by processStageMu
}  // namespace

void onlineStage(std::string_view stage) {
  const fs::path dir = onlineConnectorDir();
  std::lock_guard lock(processStageMu);
  if (!processStage || processStage->dir() != dir) processStage = std::make_unique<OnlineStageFile>(dir);
  processStage->write(stage);
}

void closeOnlineStageFile() {
  std::lock_guard lock(processStageMu);
  processStage.reset();
}

std::string readOnlineLastStage(const fs::path& dir) {
  auto [text, err] = readWholeFile(dir / "last_stage.txt");
  if (err) return "unknown";
  // A rewrite cut short before its truncation leaves a tail of the older,
  // longer line behind the new one; the first line is the newest stage.
  const std::size_t end = text.find_first_of("\r\n");
  const std::string stage(trimSpace(std::string_view(text).substr(0, end)));
  return stage.empty() ? "unknown" : stage;
}

std::string readOnlineLastStage() { return readOnlineLastStage(onlineConnectorDir()); }

}  // namespace twk
