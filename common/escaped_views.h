#pragma once
// A text as a peer's decoder would read it back: percent-decoded (%XX in
// either case), form-decoded (also "+" for a blank), or JSON-unescaped (the
// short escapes of a quote, a backslash, a slash, b, f, n, r and t, and
// \uXXXX with surrogate pairs; or the short escapes alone, for a text cut
// inside a \uXXXX). Read left to right, one byte of the text at a time; each
// decoded byte carries the bytes of the text it stands for. An escape that does
// not complete stands for itself, byte by byte.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace twk {

enum class EscapedView : uint8_t { Percent, Form, Json, JsonShort };

struct ViewByte {
  unsigned char c;
  uint32_t from;  // text[from, to) stands for it
  uint32_t to;
};

// The views in which this text reads otherwise than as written.
std::vector<EscapedView> viewsThatDecode(std::string_view text);

class ViewDecoder {
 public:
  explicit ViewDecoder(EscapedView view) : view_(view) {}

  // text[at] is the next byte (text holds all bytes before it from the first
  // one taken); the bytes it completes go to out.
  void take(std::string_view text, std::size_t at, std::vector<ViewByte>& out);
  // The end of the text: what waits stands for itself.
  void finish(std::string_view text, std::vector<ViewByte>& out);
  // Forgets what waits, to start again at any byte.
  void reset() { waiting_ = 0; }
  // No byte waits for the rest of an escape.
  bool idle() const { return waiting_ == 0; }
  // Where the bytes that wait begin (when some wait).
  std::size_t waitingFrom() const { return start_; }
  // What take() would give for c alone, read as it stands: the byte it reads
  // as, or -1 when c is no such byte (an escape waits, or c begins one).
  int plain(unsigned char c) const {
    if (waiting_ != 0 || begins(c)) return -1;
    return view_ == EscapedView::Form && c == '+' ? ' ' : c;
  }

 private:
  enum class Parse { Done, More, Not };
  Parse parse(std::string_view pending, bool atEnd, unsigned char (&bytes)[4], std::size_t& count,
              std::size_t& length) const;
  void drain(std::string_view text, bool atEnd, std::vector<ViewByte>& out);
  bool begins(unsigned char c) const {
    return view_ == EscapedView::Percent || view_ == EscapedView::Form ? c == '%' : c == '\\';
  }

  EscapedView view_;
  std::size_t start_ = 0;    // the bytes waiting for the rest of an escape
  std::size_t waiting_ = 0;
};

}  // namespace twk
