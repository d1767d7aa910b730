// SourceLines: reading an analysed source file line by line, for the HTML source view and for the line texts that
// fingerprints hash (Fingerprints.h), so that both see the same lines.
//
// The file is read through a fixed buffer and decoded before it is split: in UTF-8 (no codec) the bytes pass as they
// are and lines end at byte 0x0A; with a codec (--source-encoding) each block is decoded to UTF-8 first, with one
// decoder for the whole file (so sequences and shift states carry over block and line boundaries), and lines end at
// U+000A of the decoded text. So UTF-16 and other encodings whose line feed is not the single byte 0x0A read right.
// A carriage return before the line feed is dropped. A line is cut after kSourceLineLimit bytes (of UTF-8), never
// inside a UTF-8 sequence, and the number of bytes left out is reported.
//
// Only a regular file is read, opened without blocking: a FIFO or a device in place of a source does not stop the
// report. Any thread may use a SourceLines of its own (it shares nothing but the codec, whose decoders are
// independent).
#ifndef VELK_TOOLS_ZOX_INPUT_SOURCELINES_H
#define VELK_TOOLS_ZOX_INPUT_SOURCELINES_H

#include <cstddef>
#include <memory>
#include <string>

class QTextCodec;
class QTextDecoder;

namespace zox {

// Source lines are cut after this many bytes.
std::size_t const kSourceLineLimit = 4096;

// True when name is empty (UTF-8) or names an encoding Qt's text codecs know ("ISO-8859-1", "windows-1252",
// "Shift_JIS", "UTF-16LE", ...).
bool knownSourceEncoding(std::string const& name);

// The codec of a known encoding name; null for the empty name and for UTF-8, which is read byte for byte.
QTextCodec* sourceCodec(std::string const& name);

class SourceLines {
 public:
  // codec: the encoding of the file, null for UTF-8.
  SourceLines(std::string const& path, QTextCodec* codec);
  ~SourceLines();
  SourceLines(SourceLines const&) = delete;
  SourceLines& operator=(SourceLines const&) = delete;

  // Why the file cannot be read ("No such file or directory", "it is a directory", ...); empty while it can.
  std::string const& error() const { return m_error; }

  // The next line, as UTF-8 (in UTF-8 mode: the file's bytes), without its line break; cut is the number of bytes
  // left out. False at the end of the file or on a read error (then error() says why).
  bool next(std::string& line, std::size_t& cut);

 private:
  // Refills m_text[m_pos, m_size) with the next block (decoded when there is a codec); false at the end or on error.
  bool fill();

  int m_fd = -1;
  std::unique_ptr<QTextDecoder> m_decoder;
  std::string m_error;
  std::string m_raw;   // the block read (with a codec: before decoding)
  std::string m_text;  // what lines are taken from
  std::size_t m_pos = 0;
  std::size_t m_size = 0;
};

}  // namespace zox

#endif
