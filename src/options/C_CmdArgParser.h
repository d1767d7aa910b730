// Argument sources, the stack that reads words from them, and the stream buffer that turns words into lines.
//
// A source yields one word per getWord call and an empty word when it is exhausted. C_CmdArgParser keeps the
// sources on a stack and always reads the top one: a source pushed while another is being read (a via file) is
// read completely before the rest of the one below. A source ends at its first empty word, so the parser cannot
// deliver an empty word. C_CmdArgStreamBuffer delivers each word as its UTF-8 bytes plus one line feed, so that
// reading one line from a stream on it yields exactly one word; it keeps up to 8 bytes of put-back data.
#ifndef VELK_OPTIONS_C_CMDARGPARSER_H
#define VELK_OPTIONS_C_CMDARGPARSER_H

#include <cstddef>
#include <deque>
#include <streambuf>
#include <vector>

#include "text/QL_String.h"
#include "util/U_BPtr.h"
#include "util/U_String.h"

class C_ArgsSource : public U_Ref {
 public:
  ~C_ArgsSource() override;
  // The next word, or an empty string when the source is exhausted.
  virtual QL_String getWord(bool expandVariables) = 0;
};

// Words of an argument vector, converted from the system encoding. Empty elements are skipped, so that they do
// not end the source.
class C_ArgvSource : public C_ArgsSource {
 public:
  explicit C_ArgvSource(std::vector<U_String> const& words);
  // Null entries of `argv` are skipped; a negative count gives no words.
  C_ArgvSource(int argc, char const* const* argv);
  ~C_ArgvSource() override;

  // Ignores `expandVariables`.
  QL_String getWord(bool expandVariables) override;

 private:
  std::vector<U_String> m_words;
  std::size_t m_next;
};

class C_CmdArgParser {
 public:
  // `expandVariables` is passed to every getWord call of the sources.
  explicit C_CmdArgParser(bool expandVariables);
  ~C_CmdArgParser();

  void push(U_BPtr<C_ArgsSource> const& source);
  // The next word of the top source, dropping exhausted sources; false when every source is exhausted.
  bool getWord(QL_String& word);

  // The number of sources not yet exhausted.
  std::size_t depth() const { return m_sources.size(); }
  // Whether a file source on the stack reads the file whose real path is `realPath`.
  bool isReadingFile(QL_String const& realPath) const;
  // The real paths of the files that file sources on the stack read, the one opened first first.
  std::vector<QL_String> readingFiles() const;

 private:
  std::deque<U_BPtr<C_ArgsSource> > m_sources;
  bool m_expandVariables;
};

class C_CmdArgStreamBuffer : public std::streambuf {
 public:
  static constexpr std::size_t kPutBackSize = 8;
  static constexpr std::size_t kInitialSize = 1032;

  // `parser` must outlive the buffer.
  explicit C_CmdArgStreamBuffer(C_CmdArgParser* parser);
  ~C_CmdArgStreamBuffer() override;

  // Pushes a file source on `name` on the parser: its words come next.
  void openViaFile(QL_String const& name);
  C_CmdArgParser* getParser() const { return m_parser; }

 protected:
  int_type underflow() override;

 private:
  C_CmdArgParser* m_parser;
  std::vector<char> m_buffer;
};

#endif  // VELK_OPTIONS_C_CMDARGPARSER_H
