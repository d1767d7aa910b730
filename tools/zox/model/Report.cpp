// Loading a report through the results interface (see Report.h).
#include "model/Report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>
#include <utility>

#include "api/ZOXPaths.h"

using VELK::ZOXAPI::ZOXDiagnostic;
using VELK::ZOXAPI::ZOXErrorFileName;
using VELK::ZOXAPI::ZOXLocaleToUTF8;

namespace zox {

std::string errorFileFor(std::string const& outputDir, std::string const& source) {
  return ZOXErrorFileName(ZOXLocaleToUTF8(source), ZOXLocaleToUTF8(outputDir));
}

std::string describeLoadFailure(VELK::ZOXAPI::ZOXLoadFailure const& failure, std::string* detail) {
  using namespace VELK::ZOXAPI;
  if (detail != nullptr) detail->clear();
  switch (failure.kind) {
    case ZOX_LOAD_OK:
      return "";
    case ZOX_LOAD_MISSING:
      return "missing";
    case ZOX_LOAD_NOT_READABLE:
      switch (failure.systemError) {
        case 0:
        case EACCES:
        case EPERM:
        case EISDIR:
          return "not readable";
        case ELOOP:
          return "unreachable: a symbolic link loop (too many levels of symbolic links)";
        case ENAMETOOLONG:
          return "unreachable: the name is too long";
        default:
          return std::string("not readable: ") + std::strerror(failure.systemError);
      }
    case ZOX_LOAD_NOT_REGULAR_FILE:
      return "not a regular file";
    case ZOX_LOAD_TOO_LARGE:
      return "too large";
    case ZOX_LOAD_UNKNOWN_VERSION:
    case ZOX_LOAD_DAMAGED:
      if (detail != nullptr) *detail = failure.message;
      return "damaged or of an unknown version";
    case ZOX_LOAD_INTERNAL_FAILURE:
      break;
  }
  // The text of the exception the results interface threw, and its innermost cause beside it.
  std::string thrown = "internal failure";
  if (failure.exception) {
    try {
      std::rethrow_exception(failure.exception);
    } catch (std::exception const& e) {
      thrown = e.what();
    } catch (...) {
    }
  }
  if (detail != nullptr && failure.message != thrown) *detail = failure.message;
  return thrown;
}

namespace {

// Asks the kernel to read error files into the page cache (posix_fadvise WILLNEED) on a thread of its own, a few
// files ahead of the thread that loads them, so that on a cold cache the loading thread finds the bytes in memory.
// The thread makes system calls only; the names are formed by the loading thread. Only regular files are opened,
// and without waiting (a FIFO or a device is left alone).
class ReadAhead {
 public:
  ReadAhead() = default;
  ReadAhead(ReadAhead const&) = delete;
  ReadAhead& operator=(ReadAhead const&) = delete;
  ~ReadAhead() {
    if (!m_thread.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

  // Starts the thread; false when none can be had (the files are then read when loaded, as without it).
  bool start() {
    try {
      m_thread = std::thread([this] { run(); });
    } catch (std::system_error const&) {
      return false;
    }
    return true;
  }

  // Queues file. Names are handed to the thread kBatch at a time, so that it wakes once per batch rather than once
  // per file (a wake-up costs more than the read-ahead of a small file).
  void add(std::string const& file) {
    m_batch.push_back(file);
    if (m_batch.size() < kBatch) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      for (std::string& name : m_batch) m_pending.push_back(std::move(name));
    }
    m_batch.clear();
    m_changed.notify_one();
  }

  static constexpr std::size_t kBatch = 8;

 private:
  void run() {
    for (;;) {
      std::string file;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_done || !m_pending.empty(); });
        if (m_done) return;
        file = std::move(m_pending.front());
        m_pending.pop_front();
      }
      struct stat st;
      if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      int const fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) continue;
      if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::posix_fadvise(fd, 0, 0, POSIX_FADV_WILLNEED);
      ::close(fd);
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::string> m_pending;
  std::vector<std::string> m_batch;  // names added and not yet handed to the thread (the loading thread's own)
  bool m_done = false;
  std::thread m_thread;
};

// How many error files the read-ahead runs before the loading thread (twice its batch).
std::size_t const kReadAheadFiles = 2 * ReadAhead::kBatch;

}  // namespace

void Report::load(std::vector<std::string> const& sources, std::string const& outputDir,
                  VELK::ZOXAPI::ZOXSourceLanguage language, std::ostream* progress) {
  load(sources, std::vector<ReportInput>{{outputDir, language}}, progress);
}

void Report::load(std::vector<std::string> const& sources, std::vector<ReportInput> const& inputs,
                  std::ostream* progress) {
  // The input of each source: the first whose directory holds its error file, else the first (which reports it
  // missing).
  std::vector<std::size_t> inputOf(sources.size(), 0);
  for (std::size_t i = 0; inputs.size() > 1 && i < sources.size(); ++i) {
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      struct stat st;
      if (::stat(errorFileFor(inputs[k].outputDir, sources[i]).c_str(), &st) == 0) {
        inputOf[i] = k;
        break;
      }
    }
  }
  m_summary = Summary();
  m_summary.sources = static_cast<int>(sources.size());
  std::map<std::string, std::string> sourceOfErrorFile;
  ReadAhead readAhead;
  bool const readingAhead = m_jobs >= 2 && sources.size() >= 2 && readAhead.start();
  // The error files of sources[done, named), formed ahead of their loading for the read-ahead.
  std::deque<std::string> upcoming;
  std::size_t named = 0;
  std::size_t done = 0;
  // The progress line is rewritten about 200 times over the whole load, and for the last file.
  std::size_t const step = sources.size() / 200 + 1;
  for (std::string const& source : sources) {
    std::size_t const ahead = std::min(sources.size(), done + 1 + (readingAhead ? kReadAheadFiles : 0));
    for (; named < ahead; ++named) {
      upcoming.push_back(errorFileFor(inputs[inputOf[named]].outputDir, sources[named]));
      if (readingAhead) readAhead.add(upcoming.back());
    }
    ReportInput const& input = inputs[inputOf[done]];
    ++done;
    if (progress && (done % step == 0 || done == sources.size()))
      *progress << "\rzox: loading error files " << done << "/" << sources.size() << std::flush;
    std::string const errorFile = std::move(upcoming.front());
    upcoming.pop_front();
    auto const earlier = sourceOfErrorFile.emplace(errorFile, source);
    if (!earlier.second) {
      // Loading the file again would report its diagnostics twice.
      if (earlier.first->second != source) m_clashes.push_back({errorFile, earlier.first->second, source});
      bool const loaded = std::none_of(m_failures.begin(), m_failures.end(),
                                       [&](LoadFailure const& f) { return f.errorFile == errorFile; });
      if (loaded) ++m_summary.loaded;
      continue;
    }
    int result = VELK::ZOXAPI::ZOX_ERROR_FILE_UNUSABLE;
    try {
      // The results interface takes UTF-8; the names given are in the system's encoding.
      result = m_zox.add(ZOXLocaleToUTF8(source), ZOXLocaleToUTF8(input.outputDir), input.language);
    } catch (std::exception const&) {
      // lastLoadFailure() holds it.
    }
    if (result == VELK::ZOXAPI::ZOX_OK) {
      ++m_summary.loaded;
      continue;
    }
    LoadFailure failure{source, errorFile, std::string(), std::string(), static_cast<int>(input.language)};
    failure.reason = describeLoadFailure(m_zox.lastLoadFailure(), &failure.detail);
    m_failures.push_back(std::move(failure));
  }
  if (progress) *progress << "\r\033[K" << std::flush;
  m_zox.aggregate();

  m_paths.clear();
  m_zox.getAllFiles(&m_paths);
  std::sort(m_paths.begin(), m_paths.end());
  m_paths.erase(std::unique(m_paths.begin(), m_paths.end()), m_paths.end());
}

// One file's answer from the results interface: its records (owned, deleted with it) sorted in the FileReport, and
// its syntax errors, or the internal failure that the query raised.
struct Report::QueriedFile {
  FileReport file;
  std::vector<ZOXDiagnostic*> records;  // every record, also those the preparer leaves out of file.diagnostics
  bool failed = false;
  std::string failure;

  QueriedFile() = default;
  QueriedFile(QueriedFile const&) = delete;
  QueriedFile& operator=(QueriedFile const&) = delete;
  QueriedFile(QueriedFile&& other) noexcept { *this = std::move(other); }
  QueriedFile& operator=(QueriedFile&& other) noexcept {
    if (this != &other) {
      VELK::ZOXAPI::ZOXDeleteDiagnostics(records);
      file = std::move(other.file);
      records = std::move(other.records);
      other.records.clear();
      failed = other.failed;
      failure = std::move(other.failure);
    }
    return *this;
  }
  ~QueriedFile() { VELK::ZOXAPI::ZOXDeleteDiagnostics(records); }
};

void Report::query(std::string const& path, QueriedFile& into) {
  into.file.path = path;
  try {
    m_zox.getDiagnostics(path, &into.records);
    into.file.syntaxErrors = m_zox.getErrorDiagnosticCount(path);
  } catch (std::exception const& e) {
    into.failed = true;
    into.failure = e.what();
    return;
  }
  std::vector<ZOXDiagnostic*>& records = into.records;
  records.erase(std::remove(records.begin(), records.end(), nullptr), records.end());
  std::stable_sort(records.begin(), records.end(), [](ZOXDiagnostic const* a, ZOXDiagnostic const* b) {
    if (a->line != b->line) return a->line < b->line;
    if (a->column != b->column) return a->column < b->column;
    return a->messageNumber < b->messageNumber;
  });
  into.file.diagnostics = records;
  if (m_fingerprint && !records.empty()) m_fingerprint(into.file);
}

bool Report::deliver(QueriedFile& queried, std::function<bool(FileReport const&)> const& visit) {
  if (queried.failed) {
    // The output goes on with the other files, so that it stays complete and well formed.
    m_queryFailures.push_back(queried.failure);
    return true;
  }
  FileReport& file = queried.file;
  // Diagnostics without a location are listed under an empty path, which the per-file queries cannot reach.
  if (file.path.empty() && queried.records.empty()) return true;
  if (m_prepare) {
    m_prepare(file);
    if (file.diagnostics.empty() && !queried.records.empty()) return true;
  }
  m_summary.syntaxErrors += file.syntaxErrors;
  ++m_summary.files;
  for (ZOXDiagnostic const* d : file.diagnostics) {
    ++m_summary.diagnostics;
    if (d->flags == 0) {
      ++m_summary.active;
    } else if (d->flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_COMMENT) {
      ++m_summary.suppressedByComment;
    } else if (d->flags & VELK::ZOXAPI::ZOX_SUPPRESSED_BY_BASELINE) {
      ++m_summary.suppressedByBaseline;
    } else if (d->flags & kSuppressedByReview) {
      ++m_summary.suppressedByReview;
    } else {
      ++m_summary.hidden;
    }
  }
  return visit(file);
}

void Report::forEachFile(std::function<bool(FileReport const&)> const& visit) {
  if (m_jobs >= 2 && m_paths.size() >= 2) {
    forEachFileOnTwoThreads(visit);
  } else {
    forEachFileOnOneThread(visit);
  }
}

void Report::forEachFileOnOneThread(std::function<bool(FileReport const&)> const& visit) {
  for (std::string const& path : m_paths) {
    QueriedFile queried;
    query(path, queried);
    if (!deliver(queried, visit)) return;
  }
}

namespace {

// The files queried and not yet taken by the worker, in path order, within the bounds of Report. Each side is woken
// only when the other has waited and there is enough to do: the worker once half the bounds are queued (or the
// queue is closed), the querying thread once the queue has drained to half of them. A wake-up costs more than
// handing over a small file, so handing over one at a time would cost more than the second thread saves.
template <typename Item>
class BoundedQueue {
 public:
  // Waits for room, then appends item (of count top-level records); false, leaving item where it is, once the
  // worker has stopped.
  bool push(Item& item, std::size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!hasRoomFor(count)) {
      m_producerWaiting = true;
      m_roomReady.wait(lock, [&] { return hasRoomFor(count); });
      m_producerWaiting = false;
    }
    if (m_stopped) return false;
    m_items.emplace_back(std::move(item), count);
    m_records += count;
    if (m_consumerWaiting && atLeastHalfFull()) m_itemsReady.notify_one();
    return true;
  }

  // Waits for an item and moves it into item; false when there is none left to come or the worker has stopped.
  bool pop(Item& item) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_stopped && !m_closed && m_items.empty()) {
      m_consumerWaiting = true;
      m_itemsReady.wait(lock, [&] { return m_stopped || m_closed || atLeastHalfFull(); });
      m_consumerWaiting = false;
    }
    if (m_stopped || m_items.empty()) return false;
    item = std::move(m_items.front().first);
    m_records -= m_items.front().second;
    m_items.pop_front();
    if (m_producerWaiting && atMostHalfFull()) m_roomReady.notify_one();
    return true;
  }

  // No more items will come: the worker ends once it has taken those waiting.
  void close() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closed = true;
    m_itemsReady.notify_all();
  }

  // Nothing more is taken or accepted (the visitor asked to stop, or failed).
  void stop() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopped = true;
    m_itemsReady.notify_all();
    m_roomReady.notify_all();
  }

 private:
  // The first item always fits, however many records it has.
  bool hasRoomFor(std::size_t count) const {
    return m_stopped || m_items.empty() ||
           (m_items.size() < Report::kMaxQueuedFiles && m_records + count <= Report::kMaxQueuedRecords);
  }
  bool atLeastHalfFull() const {
    return !m_items.empty() &&
           (m_items.size() >= Report::kMaxQueuedFiles / 2 || m_records >= Report::kMaxQueuedRecords / 2);
  }
  bool atMostHalfFull() const {
    return m_items.size() <= Report::kMaxQueuedFiles / 2 && m_records <= Report::kMaxQueuedRecords / 2;
  }

  std::mutex m_mutex;
  std::condition_variable m_itemsReady;
  std::condition_variable m_roomReady;
  std::deque<std::pair<Item, std::size_t>> m_items;
  std::size_t m_records = 0;
  bool m_closed = false;
  bool m_stopped = false;
  bool m_consumerWaiting = false;
  bool m_producerWaiting = false;
};

}  // namespace

void Report::forEachFileOnTwoThreads(std::function<bool(FileReport const&)> const& visit) {
  BoundedQueue<QueriedFile> queue;
  std::exception_ptr workerFailure;
  // Files the worker has visited go back to the querying thread, which deletes their records: memory is then freed
  // by the thread that allocated it, and the two threads do not contend for the allocator's lock on every record.
  std::mutex visitedMutex;
  std::vector<QueriedFile> visited;
  auto const deleteVisited = [&] {
    std::vector<QueriedFile> finished;
    {
      std::lock_guard<std::mutex> lock(visitedMutex);
      finished.swap(visited);
    }
  };
  auto const work = [&] {
    try {
      QueriedFile queried;
      while (queue.pop(queried)) {
        bool const more = deliver(queried, visit);
        {
          std::lock_guard<std::mutex> lock(visitedMutex);
          visited.push_back(std::move(queried));
        }
        queried = QueriedFile();
        if (!more) break;
      }
    } catch (...) {
      workerFailure = std::current_exception();
    }
    queue.stop();
  };
  std::thread worker;
  try {
    worker = std::thread(work);
  } catch (std::system_error const&) {
    // No thread to be had (a process or thread limit): the same work on this one.
    forEachFileOnOneThread(visit);
    return;
  }
  try {
    for (std::string const& path : m_paths) {
      deleteVisited();
      QueriedFile queried;
      query(path, queried);
      if (!queue.push(queried, queried.records.size())) break;
    }
  } catch (...) {
    // The worker still takes the files queried before this one, as a single thread would have visited them.
    queue.close();
    worker.join();
    // A failure of the worker happened on an earlier file: that is the one a single thread would have met first.
    if (workerFailure) std::rethrow_exception(workerFailure);
    throw;
  }
  queue.close();
  worker.join();
  if (workerFailure) std::rethrow_exception(workerFailure);
}

}  // namespace zox
