// OutputSink: the buffered byte stream that zox writes its reports to, on a file descriptor or a stream buffer (such
// as a file that replaces its target only when complete). It remembers the first
// write error (with its errno text) and then drops further output, so a writer can stop early when the output is
// gone (a full disk, a closed pipe) and the caller can report it. It also serves as the output stream of the
// RapidJSON writers (Put, Flush).
#ifndef VELK_TOOLS_ZOX_OUTPUT_OUTPUTSINK_H
#define VELK_TOOLS_ZOX_OUTPUT_OUTPUTSINK_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <streambuf>
#include <string>

namespace zox {

class OutputSink {
 public:
  using Ch = char;  // for RapidJSON

  explicit OutputSink(int fd) : m_fd(fd), m_buffer(new char[kCapacity]) {}
  explicit OutputSink(std::streambuf* target) : m_target(target), m_buffer(new char[kCapacity]) {}
  ~OutputSink() { flush(); }
  OutputSink(OutputSink const&) = delete;
  OutputSink& operator=(OutputSink const&) = delete;

  void write(char const* bytes, std::size_t size) {
    if (size > kCapacity - m_size) {
      writeLarge(bytes, size);
      return;
    }
    std::memcpy(m_buffer.get() + m_size, bytes, size);
    m_size += size;
  }
  void write(std::string const& text) { write(text.data(), text.size()); }
  OutputSink& operator<<(std::string const& text) {
    write(text);
    return *this;
  }
  OutputSink& operator<<(char const* text);
  OutputSink& operator<<(char c) {
    Put(c);
    return *this;
  }
  OutputSink& operator<<(long value);
  OutputSink& operator<<(int value) { return *this << static_cast<long>(value); }

  // Writes out what is buffered; after an error, only drops it.
  void flush();

  // False once a write failed; error() then tells why.
  bool ok() const { return m_error.empty(); }
  std::string const& error() const { return m_error; }

  // RapidJSON stream interface (its writers put most bytes one at a time).
  void Put(char c) {
    if (m_size == kCapacity) flush();
    m_buffer[m_size++] = c;
  }
  void Flush() { flush(); }

 private:
  static std::size_t const kCapacity = 1 << 16;

  // Writes bytes to the target (or the descriptor) unbuffered; notes the first error.
  void writeOut(char const* bytes, std::size_t size);
  // A write that does not fit in the room left: the buffer is written out first, and bytes that fill the buffer
  // or more go out directly.
  void writeLarge(char const* bytes, std::size_t size);

  int m_fd = -1;
  std::streambuf* m_target = nullptr;  // when set, written to instead of m_fd
  std::unique_ptr<char[]> m_buffer;
  std::size_t m_size = 0;
  std::string m_error;
};

}  // namespace zox

#endif
