// Argument-vector source, the source stack and the stream buffer over it.
#include "options/C_CmdArgParser.h"

#include <algorithm>
#include <cstring>

C_ArgsSource::~C_ArgsSource() {}

// ---- C_ArgvSource

C_ArgvSource::C_ArgvSource(std::vector<U_String> const& words) : m_words(words), m_next(0) {}

C_ArgvSource::C_ArgvSource(int argc, char const* const* argv) : m_next(0) {
  // A null argv gives no words, and null elements are skipped.
  for (int i = 0; argv != nullptr && i < argc; ++i) {
    if (argv[i] != nullptr) m_words.push_back(U_String(argv[i]));
  }
}

C_ArgvSource::~C_ArgvSource() {}

QL_String C_ArgvSource::getWord(bool) {
  // An empty element would end the source and lose the words after it.
  while (m_next < m_words.size()) {
    U_String const& word = m_words[m_next++];
    // Empty words are skipped. The empty QL_String returned at the end tells the parser this
    // source is used up.
    if (!word.empty()) return QL_String::createSystem(word);
  }
  return QL_String();
}

// ---- C_CmdArgParser

C_CmdArgParser::C_CmdArgParser(bool expandVariables) : m_expandVariables(expandVariables) {}

C_CmdArgParser::~C_CmdArgParser() {}

void C_CmdArgParser::push(U_BPtr<C_ArgsSource> const& source) {
  // Unset pointers are dropped, so the stack never holds a null source.
  if (source.isSet()) m_sources.push_back(source);
}

bool C_CmdArgParser::getWord(QL_String& word) {
  while (!m_sources.empty()) {
    // Keeps the source alive while it reads, whatever it pushes meanwhile.
    U_BPtr<C_ArgsSource> top = m_sources.back();
    QL_String next = top->getWord(m_expandVariables);
    if (!next.empty()) {
      word = next;
      return true;
    }
    // Removes by search, not pop_back, because the source may have pushed others while reading.
    // For example, if A pushes B and then returns empty, pop_back would remove B.
    auto it = std::find(m_sources.begin(), m_sources.end(), top);
    if (it != m_sources.end()) m_sources.erase(it);
  }
  return false;
}

// ---- C_CmdArgStreamBuffer

C_CmdArgStreamBuffer::C_CmdArgStreamBuffer(C_CmdArgParser* parser) : m_parser(parser), m_buffer(kInitialSize) {
  // The first kPutBackSize bytes stay reserved for put-back. The empty get area makes the first
  // read call underflow.
  char* start = m_buffer.data() + kPutBackSize;
  setg(start, start, start);
}

C_CmdArgStreamBuffer::~C_CmdArgStreamBuffer() {}

C_CmdArgStreamBuffer::int_type C_CmdArgStreamBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());

  QL_String word;
  if (!m_parser->getWord(word)) return traits_type::eof();
  U_String const& bytes = word.getUTF8();

  // Keeps up to kPutBackSize already-read characters in front of the new word, so characters can
  // still be put back across word boundaries.
  std::size_t putBack = std::min<std::size_t>(kPutBackSize, static_cast<std::size_t>(gptr() - eback()));
  // A word of n bytes needs kPutBackSize + n + 1 bytes, the extra one for the line feed.
  std::size_t needed = kPutBackSize + bytes.size() + 1;
  if (needed > m_buffer.size()) {
    std::vector<char> larger(needed);
    // The put-back bytes are copied before the swap, because gptr still points into the old
    // buffer.
    std::memcpy(larger.data() + kPutBackSize - putBack, gptr() - putBack, putBack);
    m_buffer.swap(larger);
  } else {
    // memmove, because source and destination may overlap within the same buffer.
    std::memmove(m_buffer.data() + kPutBackSize - putBack, gptr() - putBack, putBack);
  }
  char* start = m_buffer.data() + kPutBackSize;
  std::memcpy(start, bytes.data(), bytes.size());
  // Each word ends with a line feed, so readers see one word per line.
  start[bytes.size()] = '\n';
  setg(start - putBack, start, start + bytes.size() + 1);
  return traits_type::to_int_type(*gptr());
}
