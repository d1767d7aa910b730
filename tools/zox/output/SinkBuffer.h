// SinkBuffer: a std::streambuf on an OutputSink, for output written as a std::ostream (the dump). A failed write of
// the sink (a closed or full standard output) shows as a failed stream operation.
#ifndef VELK_TOOLS_ZOX_OUTPUT_SINKBUFFER_H
#define VELK_TOOLS_ZOX_OUTPUT_SINKBUFFER_H

#include <cstddef>
#include <streambuf>

#include "output/OutputSink.h"

namespace zox {

class SinkBuffer : public std::streambuf {
 public:
  explicit SinkBuffer(OutputSink& sink) : m_sink(sink) {}

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) m_sink.Put(traits_type::to_char_type(c));
    return m_sink.ok() ? traits_type::not_eof(c) : traits_type::eof();
  }
  std::streamsize xsputn(char const* bytes, std::streamsize n) override {
    m_sink.write(bytes, static_cast<std::size_t>(n));
    return m_sink.ok() ? n : 0;
  }
  int sync() override {
    m_sink.flush();
    return m_sink.ok() ? 0 : -1;
  }

 private:
  OutputSink& m_sink;
};

}  // namespace zox

#endif
