#include "reader/R_MemoryBuffer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "reader/R_BasicReader.h"
#include "reader/R_ReadingException.h"
#include "support/TestSupport.h"

namespace {

R_MemoryBuffer* memoryOver(std::string const& bytes) {
  std::unique_ptr<char[]> data(new char[bytes.size() + 1]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  return new R_MemoryBuffer(std::move(data), bytes.size());
}

// Runs a script of reads (a positive number reads that many bytes, 0 asks eof(), -1 asks mayHold(4), -2 asks
// bytesLeft(), -3 rewinds to the position after the first read) and returns a transcript of what happened.
std::string transcript(R_BasicReader& reader, std::vector<int> const& script) {
  std::string out;
  std::streampos afterFirst = -1;
  for (int step : script) {
    if (step > 0) {
      std::string bytes(static_cast<std::size_t>(step), '?');
      try {
        reader.read(&bytes[0], static_cast<unsigned long>(step));
        out += "[" + bytes + "]";
      } catch (R_ReadingReadException const&) {
        out += "<throw>";
      }
      if (afterFirst == std::streampos(-1)) afterFirst = reader.getPos();
    } else if (step == 0) {
      out += reader.eof() ? "<eof>" : "<more>";
    } else if (step == -1) {
      out += reader.mayHold(4) ? "<may4>" : "<not4>";
    } else if (step == -2) {
      out += "<left" + std::to_string(reader.bytesLeft()) + ">";
    } else {
      out += reader.setPos(afterFirst) ? "<rewound>" : "<norewind>";
    }
  }
  return out;
}

}  // namespace

// Over memory the reader must behave exactly as over a stream buffer holding the same bytes, at the end of input
// and after a failure above all.
TEST(R_MemoryBuffer, ReaderBehavesAsOverAStream) {
  struct Case {
    char const* name;
    std::string bytes;
    std::vector<int> script;
  };
  Case const cases[] = {
      {"exact reads to the end", "abcdefghij", {4, 0, 6, 0, -2}},
      {"read beyond the end fails and stays failed", "abcdef", {4, 4, 0, 1, -1}},
      {"small read beyond the end", "abc", {2, 2, 1}},
      {"long read beyond the end", "abcdefghijklmnop", {3, 20, 2}},
      {"empty input", "", {0, 1, -1, -2}},
      {"bytes left and may-hold", "0123456789", {2, -1, -2, 5, -1, -2}},
      {"rewind and read again", "abcdefgh", {2, 3, -3, 3, 0}},
      {"rewind after a failure", "abcd", {2, 8, -3, 2}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    R_BasicReader stream(new std::stringbuf(c.bytes));
    R_BasicReader memory(memoryOver(c.bytes));
    EXPECT_EQ(transcript(memory, c.script), transcript(stream, c.script));
  }
}

TEST(R_MemoryBuffer, ReadInPlaceStaysWithinTheInput) {
  R_BasicReader reader(memoryOver("abcdef"));
  char const* first = reader.readInPlace(4);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first, 4), "abcd");
  EXPECT_EQ(reader.readInPlace(3), nullptr);  // two bytes left: refused, nothing consumed
  EXPECT_EQ(reader.readInPlace(0), nullptr);
  char const* rest = reader.readInPlace(2);
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(std::string(rest, 2), "ef");
  EXPECT_TRUE(reader.eof());

  // Never over a stream buffer, nor after the stream has failed or closed.
  R_BasicReader stream(new std::stringbuf("abc"));
  EXPECT_EQ(stream.readInPlace(1), nullptr);
  R_BasicReader failed(memoryOver("abc"));
  char buffer[8];
  EXPECT_THROW(failed.read(buffer, 8), R_ReadingReadException);
  EXPECT_EQ(failed.readInPlace(1), nullptr);
  R_BasicReader closed(memoryOver("abc"));
  closed.close();
  EXPECT_EQ(closed.readInPlace(1), nullptr);
  EXPECT_THROW(closed.read(buffer, 1), R_ReadingReadException);
}

TEST(R_MemoryBuffer, SeeksOutsideTheInputFailWithoutMoving) {
  std::unique_ptr<R_MemoryBuffer> buffer(memoryOver("abcdef"));
  EXPECT_EQ(buffer->pubseekoff(2, std::ios_base::beg, std::ios_base::in), std::streampos(2));
  EXPECT_EQ(buffer->pubseekoff(-3, std::ios_base::cur, std::ios_base::in), std::streampos(-1));
  EXPECT_EQ(buffer->pubseekoff(5, std::ios_base::cur, std::ios_base::in), std::streampos(-1));
  EXPECT_EQ(buffer->pubseekoff(1, std::ios_base::end, std::ios_base::in), std::streampos(-1));
  EXPECT_EQ(buffer->pubseekoff(0, std::ios_base::end, std::ios_base::out), std::streampos(-1));
  EXPECT_EQ(buffer->pubseekoff(0, std::ios_base::cur, std::ios_base::in), std::streampos(2));
  EXPECT_EQ(buffer->pubseekpos(6, std::ios_base::in), std::streampos(6));
  EXPECT_EQ(buffer->available(), 0u);
  EXPECT_EQ(buffer->sgetc(), std::char_traits<char>::eof());
}

TEST(R_MemoryBuffer, ReadFileToMemory) {
  velktest::TempDir dir;
  std::string bytes(100000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    char const* name;
    std::string path;
    R_FileReadResult result;
    std::string content;
  };
  Case const cases[] = {
      {"regular file", dir.write("data.bin", bytes), R_FileReadResult::kRead, bytes},
      // The block of the file before is kept and used again: only the new file's bytes count.
      {"smaller file after it", dir.write("small.bin", "abc"), R_FileReadResult::kRead, "abc"},
      {"empty file", dir.write("empty.bin", ""), R_FileReadResult::kReadAsStream, ""},
      {"larger file again", dir.write("again.bin", bytes + bytes), R_FileReadResult::kRead, bytes + bytes},
      {"directory", dir.path(), R_FileReadResult::kCannotOpen, ""},
      {"missing file", dir.file("missing.bin"), R_FileReadResult::kCannotOpen, ""},
      {"device", "/dev/zero", R_FileReadResult::kNotRegularFile, ""},
      {"FIFO without a writer (never opened, so nothing blocks)", fifo, R_FileReadResult::kNotRegularFile, ""},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<R_MemoryBuffer> buffer;
    EXPECT_EQ(R_readFileToMemory(c.path.c_str(), &buffer), c.result);
    if (c.result != R_FileReadResult::kRead) {
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->available(), c.content.size());
    EXPECT_EQ(std::string(buffer->current(), buffer->available()), c.content);
  }
}

// R_readWholeFile reads a regular file whole, one whose size reads as 0 to its end (here a process's environment
// under /proc, larger than the first block, so the block grows as it fills), and never keeps more than the bound:
// a file that reports or delivers more gives kTooLarge. Anything but a regular file is refused without being opened.
// When nothing is read, the status says why.
TEST(R_MemoryBuffer, ReadWholeFile) {
  velktest::TempDir dir;
  std::string bytes(200000, '\0');
  for (std::size_t i = 0; i + 1 < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 251);  // a NUL every 251 bytes
  velktest::ZeroSizeFile zeroSize(bytes);
  ASSERT_TRUE(zeroSize.ready());
  std::string const fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string const regular = dir.write("data.bin", bytes);
  struct Case {
    char const* name;
    std::string path;
    std::size_t maxBytes;
    R_FileReadResult result;
    std::string content;    // when read
    U_FileInputStatus why;  // when not read
  };
  U_FileInputStatus const read = U_FileInputStatus::kOpened;
  Case const cases[] = {
      {"regular file", regular, R_maxFileInMemory, R_FileReadResult::kRead, bytes, read},
      {"regular file at the bound", regular, bytes.size(), R_FileReadResult::kRead, bytes, read},
      {"regular file over the bound", regular, bytes.size() - 1, R_FileReadResult::kTooLarge, "",
       U_FileInputStatus::kTooLarge},
      {"empty file", dir.write("empty.bin", ""), R_maxFileInMemory, R_FileReadResult::kRead, "", read},
      {"size reads as 0", zeroSize.path(), R_maxFileInMemory, R_FileReadResult::kRead, bytes, read},
      {"size reads as 0, at the bound", zeroSize.path(), bytes.size(), R_FileReadResult::kRead, bytes, read},
      {"size reads as 0, over the bound", zeroSize.path(), bytes.size() - 1, R_FileReadResult::kTooLarge, "",
       U_FileInputStatus::kTooLarge},
      {"size reads as 0, bound within the first block", zeroSize.path(), 1000, R_FileReadResult::kTooLarge, "",
       U_FileInputStatus::kTooLarge},
      {"size reads as 0, no byte allowed", zeroSize.path(), 0, R_FileReadResult::kTooLarge, "",
       U_FileInputStatus::kTooLarge},
      {"empty file, no byte allowed", dir.write("empty2.bin", ""), 0, R_FileReadResult::kRead, "", read},
      {"directory", dir.path(), R_maxFileInMemory, R_FileReadResult::kCannotOpen, "", U_FileInputStatus::kDirectory},
      {"missing file", dir.file("missing.bin"), R_maxFileInMemory, R_FileReadResult::kCannotOpen, "",
       U_FileInputStatus::kMissing},
      {"device", "/dev/zero", R_maxFileInMemory, R_FileReadResult::kNotRegularFile, "", U_FileInputStatus::kNotRegular},
      {"FIFO without a writer (never opened, so nothing blocks)", fifo, R_maxFileInMemory,
       R_FileReadResult::kNotRegularFile, "", U_FileInputStatus::kNotRegular},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<R_MemoryBuffer> buffer;
    U_FileInputStatus why = read;
    EXPECT_EQ(R_readWholeFile(c.path.c_str(), c.maxBytes, &buffer, &why), c.result);
    EXPECT_EQ(why, c.why);
    if (c.result != R_FileReadResult::kRead) {
      EXPECT_EQ(buffer, nullptr);
      continue;
    }
    ASSERT_NE(buffer, nullptr);
    ASSERT_EQ(buffer->available(), c.content.size());
    EXPECT_EQ(std::string(buffer->current(), buffer->available()), c.content);
  }
}

// A reader takes an R_MemoryBuffer's block over where the buffer stands; seeks on the reader then move within the
// input exactly as over a stream buffer holding the same bytes.
TEST(R_MemoryBuffer, ReaderSeeksWithinTheInput) {
  std::string const input = "0123456789";
  auto run = [&](R_BasicReader& reader) {
    std::string out;
    char two[2];
    reader.read(two, 2);
    out += std::string(two, 2);
    reader.seekg(3, std::ios_base::cur);
    reader.read(two, 2);
    out += std::string(two, 2) + "@" + std::to_string(static_cast<long long>(reader.getPos()));
    reader.seekg(-4, std::ios_base::end);
    reader.read(two, 2);
    out += std::string(two, 2) + "@" + std::to_string(static_cast<long long>(reader.getPos()));
    reader.seekg(-7, std::ios_base::cur);
    reader.read(two, 1);
    out += std::string(two, 1);
    reader.seekg(-3, std::ios_base::cur);
    out += reader.fail() ? "<failed>" : "<moved>";
    return out;
  };
  R_BasicReader memory(memoryOver(input));
  EXPECT_EQ(run(memory), "0156@767@81<failed>");
  R_BasicReader stream(new std::stringbuf(input));
  EXPECT_EQ(run(stream), "0156@767@81<failed>");

  // A buffer already moved on is taken over where it stands.
  R_MemoryBuffer* moved = memoryOver(input);
  moved->consume(4);
  R_BasicReader fromMiddle(moved);
  EXPECT_EQ(static_cast<long long>(fromMiddle.getPos()), 4);
  EXPECT_EQ(fromMiddle.bytesLeft(), 6);
  char c = 0;
  fromMiddle.read(&c, 1);
  EXPECT_EQ(c, '4');
}

// R_readFileToMemory may run on a worker while another thread reads files of its own and takes in, checks and
// destroys the worker's buffers, as a client that reads the next error file while adding the one before does. The
// kept block passes between the threads; every buffer holds exactly its own file's bytes.
TEST(R_MemoryBuffer, ReadOnAWorkerWhileAnotherThreadUsesTheBuffers) {
  velktest::TempDir dir;
  std::vector<std::string> contents;
  std::vector<std::string> paths;
  for (std::size_t size : {3u, 70000u, 300000u, 5000u, 1u}) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 31 + contents.size());
    paths.push_back(dir.write("file" + std::to_string(contents.size()), bytes));
    contents.push_back(bytes);
  }
  std::size_t const files = paths.size();
  auto holds = [&](std::unique_ptr<R_MemoryBuffer> const& buffer, std::size_t file) {
    return buffer != nullptr && std::string(buffer->current(), buffer->available()) == contents[file];
  };
  int const rounds = 300;

  std::mutex lock;
  std::condition_variable changed;
  std::deque<std::pair<std::size_t, std::unique_ptr<R_MemoryBuffer>>> ready;  // at most two waiting
  int workerFailures = 0;
  std::thread worker([&] {
    for (int round = 0; round < rounds; ++round) {
      std::size_t const file = std::size_t(round) % files;
      std::unique_ptr<R_MemoryBuffer> buffer;
      if (R_readFileToMemory(paths[file].c_str(), &buffer) != R_FileReadResult::kRead) ++workerFailures;
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return ready.size() < 2; });
      ready.emplace_back(file, std::move(buffer));
      changed.notify_all();
    }
  });
  int mismatches = 0;
  for (int round = 0; round < rounds; ++round) {
    std::size_t const own = std::size_t(round + 2) % files;
    std::unique_ptr<R_MemoryBuffer> mine;
    EXPECT_EQ(R_readFileToMemory(paths[own].c_str(), &mine), R_FileReadResult::kRead);
    if (!holds(mine, own)) ++mismatches;
    std::pair<std::size_t, std::unique_ptr<R_MemoryBuffer>> next;
    {
      std::unique_lock<std::mutex> hold(lock);
      changed.wait(hold, [&] { return !ready.empty(); });
      next = std::move(ready.front());
      ready.pop_front();
      changed.notify_all();
    }
    if (!holds(next.second, next.first)) ++mismatches;
  }  // each buffer is destroyed on this thread, the worker's included
  worker.join();
  EXPECT_EQ(workerFailures, 0);
  EXPECT_EQ(mismatches, 0);
}
