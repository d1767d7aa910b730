// The Python module velk: the results facade ZOX, the message-text interface and the error-file writer for Python
// programs.
//
// Diagnostics cross into Python as plain values: each client record (with its sub-records) is copied into a
// Diagnostic that Python owns, and the library's records are deleted before the call returns, so no record is
// shared between the two sides. Failures become Python exceptions: velk.Error (a RuntimeError) carries the
// facade's own texts, velk.ErrorFileError says that a source file has no usable error file, velk.MessageFileError
// that a message file cannot be read or located.
//
// Bytes: paths are taken as str, bytes or os.PathLike and reach the library byte for byte (a str is encoded as
// os.fsencode does, so a name read from the file system comes back to the same bytes); a NUL in a path is a
// ValueError. Texts and names come back as str with the replacement rule of zox's reports (each byte that is not
// part of well-formed UTF-8 becomes U+FFFD, tools/zox/output/TextSafety.h), or as the bytes the library holds through
// the *_bytes attributes and raw=True.
//
// Writing: velk.ErrorFileWriter writes error files with the library's writer (M_OutputRavedi). Locations, entities
// and messages are Python values that describe the library's values (velk.Location records the constructor or
// derivation that makes its U_Location); the writer makes the library's values from them inside the library's lock
// and keeps one U_Location per Location object it was given, so a Location written twice is written once and then
// referred to, exactly as the same U_Location is by the C++ writer. File failures are OSError (with errno when a
// system call said why), bad values ValueError (wrong types TypeError), and an existing file that cannot be appended
// to velk.ErrorFileError; until close() succeeds the file named stays as it was.
//
// Threads: the library serves one thread at a time and keeps one process-wide state, while every Results object
// stands for a session of its own. Every call that uses the library's process-wide state (everything but the look-ups
// in a loaded MessageCatalog and the text formatting) goes through Library::run, which releases the GIL,
// takes the module's one lock, brings the caller's session into the library (when another Results used it last:
// clears it and repeats the session's steps), makes the call on C++ values only, and lets the lock go before it
// takes the GIL back. No thread ever waits for the GIL while holding the lock, so the two cannot deadlock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "output/TextSafety.h"
#include "api/ZOX.h"
#include "api/ZOXMessageText.h"
#include "location/U_Location.h"
#include "message/M_Diagnostic.h"
#include "message/M_ErrorFileException.h"
#include "message/M_IOFormat.h"
#include "message/M_OutputRavedi.h"
#include "message/M_ParamType.h"
#include "message/M_SuppressionRecord.h"
#include "reader/R_Read.h"
#include "text/QL_String.h"
#include "util/U_EntityDisplayName.h"
#include "util/U_Exception.h"
#include "util/U_Identifier.h"

namespace py = pybind11;
using namespace VELK::ZOXAPI;

namespace {

// The module's own errors: Library::run lets them pass as they are, each becomes its Python exception.
struct ModuleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct ErrorFileError : ModuleError {
  using ModuleError::ModuleError;
};
struct MessageFileError : ModuleError {
  using ModuleError::ModuleError;
};
// A ValueError.
struct ArgumentError : ModuleError {
  using ModuleError::ModuleError;
};
// An OSError for a file: the errno of the system call that failed (0 when none said why) and the file's name.
struct FileWriteError : ModuleError {
  FileWriteError(std::string const& message, int systemError, std::string filename)
      : ModuleError(message), systemError(systemError), filename(std::move(filename)) {}
  int systemError;
  std::string filename;
};

// A text for Python: the replacement rule applied, so that it always decodes.
py::str text(std::string const& bytes) { return py::str(zox::validUtf8(bytes)); }
py::bytes raw(std::string const& bytes) { return py::bytes(bytes); }

py::list textList(std::vector<std::string> const& texts, bool asBytes) {
  py::list out;
  for (std::string const& t : texts) out.append(asBytes ? py::object(raw(t)) : py::object(text(t)));
  return out;
}

// A path argument (str, bytes or os.PathLike) as the bytes the file system sees: os.fsencode's rules, and a
// ValueError for an embedded NUL (which would cut the name short) or a TypeError for anything else.
std::string pathBytes(py::handle path) {
  PyObject* converted = nullptr;
  if (!PyUnicode_FSConverter(path.ptr(), &converted)) throw py::error_already_set();
  py::bytes const bytes = py::reinterpret_steal<py::bytes>(converted);
  return std::string(bytes);
}

// One client record as a Python-owned value.
struct Diagnostic {
  ZOXSourceLanguage language = ZOX_LANGUAGE_0;
  std::string file;
  int line = 0;
  int column = 0;
  int messageNumber = 0;
  std::vector<std::string> parameters;
  unsigned int flags = 0;
  std::vector<Diagnostic> subDiagnostics;

  bool has(unsigned int bit) const { return (flags & bit) != 0; }
};

Diagnostic toValue(ZOXDiagnostic const& record) {
  Diagnostic d;
  d.language = record.language;
  d.file = record.fileName;
  d.line = record.line;
  d.column = record.column;
  d.messageNumber = record.messageNumber;
  d.parameters = record.parameters;
  d.flags = record.flags;
  for (ZOXDiagnostic const* sub : record.subDiagnostics) {
    if (sub) d.subDiagnostics.push_back(toValue(*sub));
  }
  return d;
}

// The records a facade query appends, as values; the records are deleted also when copying fails.
template <typename Query>
std::vector<Diagnostic> collect(Query query) {
  std::vector<ZOXDiagnostic*> records;
  struct Release {
    std::vector<ZOXDiagnostic*>& records;
    ~Release() { ZOXDeleteDiagnostics(records); }
  } release{records};
  query(&records);
  std::vector<Diagnostic> values;
  values.reserve(records.size());
  for (ZOXDiagnostic const* record : records) {
    if (record) values.push_back(toValue(*record));
  }
  return values;
}

// The part of a record that the message texts use.
ZOXDiagnostic messageOf(Diagnostic const& d) {
  ZOXDiagnostic record;
  record.language = d.language;
  record.messageNumber = d.messageNumber;
  record.parameters = d.parameters;
  return record;
}

std::string unusable(std::string const& source, std::string const& outputDir) {
  return zox::validUtf8("no usable error file for " + source + " in " + outputDir);
}

// What a Results did to the library's state, kept so that it can be done again when the session comes back into
// the library after another one: the adds, removes and the last aggregate in their order. A remove drops the adds
// of its source before it, a reset everything before it, an aggregate the aggregates before it, so the list stays
// about as long as the number of loaded sources.
class Session {
 public:
  struct Step {
    enum Kind { kAdd, kRemove, kAggregate } kind;
    std::string source;
    std::string outputDir;
    ZOXSourceLanguage language;
  };

  std::uint64_t id() const { return m_id; }
  std::vector<Step> const& steps() const { return m_steps; }

  void added(std::string const& source, std::string const& outputDir, ZOXSourceLanguage language) {
    m_steps.push_back({Step::kAdd, source, outputDir, language});
  }
  void removed(std::string const& source) {
    std::string const key = facadeName(source);
    m_steps.erase(
        std::remove_if(m_steps.begin(), m_steps.end(),
                       [&](Step const& s) { return s.kind != Step::kAggregate && facadeName(s.source) == key; }),
        m_steps.end());
    m_steps.push_back({Step::kRemove, source, std::string(), ZOX_LANGUAGE_0});
  }
  void aggregated() {
    m_steps.erase(
        std::remove_if(m_steps.begin(), m_steps.end(), [](Step const& s) { return s.kind == Step::kAggregate; }),
        m_steps.end());
    m_steps.push_back({Step::kAggregate, std::string(), std::string(), ZOX_LANGUAGE_0});
  }
  void reset() { m_steps.clear(); }

 private:
  // The facade names a file by its path with backslashes turned into slashes, resolving nothing.
  static std::string facadeName(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  }

  static std::uint64_t nextId() {
    static std::uint64_t last = 0;  // guarded by the GIL: sessions are created by Python code
    return ++last;
  }

  std::uint64_t m_id = nextId();
  std::vector<Step> m_steps;
};

// The library as the module shares it between threads: one lock, the facade, and the session it holds.
class Library {
 public:
  // Runs body(facade) with the GIL released and the lock held; with a session, after first() (which may change the
  // session's steps) and after bringing that session into the library. The module's own errors pass through; a failure
  // of the library (which may leave a state half changed) passes as std::runtime_error with its text made valid for
  // Python, and the session is loaded afresh by its next call.
  template <typename Body, typename First = void (*)()>
  static auto run(
      Session const* session, Body body, First first = [] {}) -> decltype(body(std::declval<ZOX&>())) {
    py::gil_scoped_release released;
    std::lock_guard<std::mutex> locked(mutex());
    try {
      first();
      if (session) enter(*session);
      return body(facade());
    } catch (ModuleError const&) {
      throw;
    } catch (std::exception const& e) {
      current() = kNone;
      throw std::runtime_error(zox::validUtf8(e.what()));
    }
  }

  // Runs body under the lock without releasing the GIL: for destructors, which Python calls with the GIL held.
  // No thread waits for the GIL while it holds the lock, so this waits at most for the call in progress.
  template <typename Body>
  static void runHoldingGil(Body body) {
    std::lock_guard<std::mutex> locked(mutex());
    body();
  }

  // A session that ends: when the library holds it and no other thread is in the library, its state is cleared
  // now (as the facade's destructor would); otherwise the next session to enter clears it. Called with the GIL
  // held, so it never waits for the lock.
  static void leave(Session const& session) {
    std::unique_lock<std::mutex> locked(mutex(), std::try_to_lock);
    if (!locked.owns_lock() || current() != session.id()) return;
    try {
      clear();
    } catch (...) {
      current() = kNone;  // whatever is left, the next session to enter clears
    }
  }

 private:
  static constexpr std::uint64_t kNone = 0;

  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  // The session whose state the library holds; kNone when it holds none known. Guarded by mutex().
  static std::uint64_t& current() {
    static std::uint64_t id = kNone;
    return id;
  }
  // One facade for the module's life (ZOX holds no state; constructing one clears the library's). Never destroyed:
  // the library's own process-wide objects may be gone by the time static objects are destroyed at exit.
  static ZOX& facade() {
    static ZOX* zox = new ZOX();
    return *zox;
  }

  static void clear() {
    current() = kNone;
    { ZOX clearing; }  // construction and destruction each clear the shared state
    current() = kNone;
  }

  static void enter(Session const& session) {
    if (current() == session.id()) return;
    facade();
    clear();
    for (Session::Step const& step : session.steps()) {
      switch (step.kind) {
        case Session::Step::kAdd:
          if (facade().add(step.source, step.outputDir, step.language) != ZOX_OK)
            throw ErrorFileError(unusable(step.source, step.outputDir) +
                                 " (loaded again for this Results after another Results used the library)");
          break;
        case Session::Step::kRemove:
          facade().remove(step.source);
          break;
        case Session::Step::kAggregate:
          facade().aggregate();
          break;
      }
    }
    current() = session.id();
  }
};

// The facade for Python: a session of its own over the shared library.
class Results {
 public:
  Results() = default;
  ~Results() { Library::leave(m_session); }
  Results(Results const&) = delete;
  Results& operator=(Results const&) = delete;

  void add(py::handle sourceArg, py::handle outputDirArg, ZOXSourceLanguage language) {
    std::string const source = pathBytes(sourceArg);
    std::string const outputDir = pathBytes(outputDirArg);
    Library::run(&m_session, [&](ZOX& zox) {
      if (zox.add(source, outputDir, language) != ZOX_OK) throw ErrorFileError(unusable(source, outputDir));
      m_session.added(source, outputDir, language);
    });
  }
  // remove and reset change the session's steps before it enters the library: a session whose error file can no
  // longer be loaded again recovers by removing that source or by resetting.
  void remove(py::handle sourceArg) {
    std::string const source = pathBytes(sourceArg);
    Library::run(
        &m_session, [&](ZOX& zox) { zox.remove(source); }, [&] { m_session.removed(source); });
  }
  void aggregate() {
    Library::run(&m_session, [&](ZOX& zox) {
      zox.aggregate();
      m_session.aggregated();
    });
  }
  void resetAllContainers() {
    Library::run(
        &m_session, [](ZOX& zox) { zox.resetAllContainers(); }, [&] { m_session.reset(); });
  }

  std::vector<Diagnostic> errorDiagnostics(py::handle source, py::handle outputDir, ZOXSourceLanguage language) {
    return tuQuery(source, outputDir, language, &ZOX::getErrorDiagnostics);
  }
  std::vector<Diagnostic> cliDiagnostics(py::handle source, py::handle outputDir, ZOXSourceLanguage language) {
    return tuQuery(source, outputDir, language, &ZOX::getCLIDiagnostics);
  }

  // Every file with diagnostics, sorted by the bytes of its path (the library lists them in an order of its own
  // that changes from run to run).
  py::list files(bool asBytes) {
    std::vector<std::string> paths = Library::run(&m_session, [](ZOX& zox) {
      std::vector<std::string> out;
      zox.getAllFiles(&out);
      return out;
    });
    std::sort(paths.begin(), paths.end());
    return textList(paths, asBytes);
  }
  // A file's diagnostics sorted by line, column, message number and parameters: the library gives the diagnostics
  // that several translation units report in a header in the order of its file identities, which changes from run
  // to run. Diagnostics equal in all of these keep the library's order.
  std::vector<Diagnostic> diagnostics(py::handle fileArg) {
    std::string const file = pathBytes(fileArg);
    std::vector<Diagnostic> values = Library::run(&m_session, [&](ZOX& zox) {
      return collect([&](std::vector<ZOXDiagnostic*>* out) { zox.getDiagnostics(file, out); });
    });
    std::stable_sort(values.begin(), values.end(), [](Diagnostic const& a, Diagnostic const& b) {
      return std::tie(a.line, a.column, a.messageNumber, a.parameters) <
             std::tie(b.line, b.column, b.messageNumber, b.parameters);
    });
    return values;
  }
  template <typename Count>
  auto count(py::handle fileArg, Count query) {
    std::string const file = pathBytes(fileArg);
    return Library::run(&m_session, [&](ZOX& zox) { return (zox.*query)(file); });
  }
  int diagnosticTotal() {
    return Library::run(&m_session, [](ZOX& zox) { return zox.getDiagnosticTotal(); });
  }

 private:
  using TuQuery = int (ZOX::*)(std::string const&, std::string const&, ZOXSourceLanguage, std::vector<ZOXDiagnostic*>*);

  std::vector<Diagnostic> tuQuery(py::handle sourceArg, py::handle outputDirArg, ZOXSourceLanguage language,
                                  TuQuery query) {
    std::string const source = pathBytes(sourceArg);
    std::string const outputDir = pathBytes(outputDirArg);
    return Library::run(&m_session, [&](ZOX& zox) {
      int result = ZOX_OK;
      std::vector<Diagnostic> values =
          collect([&](std::vector<ZOXDiagnostic*>* out) { result = (zox.*query)(source, outputDir, language, out); });
      if (result != ZOX_OK) throw ErrorFileError(unusable(source, outputDir));
      return values;
    });
  }

  Session m_session;
};

void loadOrThrow(bool loaded, std::string const& error) {
  if (!loaded) throw MessageFileError(zox::validUtf8(error));
}

// Parameters from Python: each a str (as UTF-8) or bytes (as they are).
std::vector<std::string> parameterList(py::iterable parameters) {
  std::vector<std::string> out;
  for (py::handle p : parameters) {
    if (!py::isinstance<py::str>(p) && !py::isinstance<py::bytes>(p))
      throw py::type_error("parameters are str or bytes");
    out.push_back(p.cast<std::string>());
  }
  return out;
}

// ---- Writing error files ----

// A whole number argument in [low, high]; a ValueError names the argument otherwise, a TypeError for a non-number.
int intArgument(py::handle value, char const* name, long long low, long long high) {
  if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr()))
    throw py::type_error(std::string(name) + " must be an int");
  int overflow = 0;
  long long const n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  if (overflow != 0 || n < low || n > high)
    throw py::value_error(std::string(name) + " must be between " + std::to_string(low) + " and " +
                          std::to_string(high) + ", not " + py::str(value).cast<std::string>());
  return static_cast<int>(n);
}
int intArgument(py::handle value, char const* name) { return intArgument(value, name, INT_MIN, INT_MAX); }

// A text argument: a str as UTF-8, bytes as they are.
std::string textArgument(py::handle value, char const* name) {
  if (!py::isinstance<py::str>(value) && !py::isinstance<py::bytes>(value))
    throw py::type_error(std::string(name) + " must be str or bytes");
  return value.cast<std::string>();
}

// A file of a location: its absolute path and the path as the analyser was given it.
struct FileName {
  std::string absolute;
  std::string given;
};

// A path argument with the path as given: a relative path is made absolute against the current directory
// (os.path.abspath), an absolute one is kept as it is; the given path defaults to the path as passed.
FileName fileArgument(py::handle path, py::handle given) {
  std::string const bytes = pathBytes(path);
  FileName file;
  file.absolute = bytes;
  if (bytes.empty() || bytes[0] != '/') {
    py::object const absolute = py::module_::import("os").attr("path").attr("abspath")(py::bytes(bytes));
    file.absolute = absolute.cast<std::string>();
  }
  file.given = given.is_none() ? bytes : pathBytes(given);
  return file;
}

U_Filename libraryFile(FileName const& file) { return U_Filename(U_String(file.absolute), U_String(file.given)); }

// A program entity: a name and a qualified name; as a parameter it prints the one that `qualified` selects.
struct Entity {
  std::string name;
  std::string qualifiedName;
  bool qualified = false;
};

U_BPtr<U_EntityDisplayName> libraryEntity(Entity const& entity) {
  return U_getObjectDisplayName(U_String(entity.name), U_String(entity.qualifiedName));
}

Entity entityArgument(py::handle value, char const* name) {
  if (py::isinstance<Entity>(value)) return value.cast<Entity>();
  std::string const text = textArgument(value, name);
  return Entity{text, text, false};
}

// How deeply nested a value may be: locations within locations and messages within messages. The readers refuse
// deeper nesting, and the writing recursion stays well inside the stack.
constexpr int kMaxDepth = R_maxNestingDepth;

void requireDepth(int depth) {
  if (depth > kMaxDepth)
    throw py::value_error("nested more than " + std::to_string(kMaxDepth) +
                          " levels deep (locations in locations, messages in messages); readers refuse it");
}

// A location as Python describes it: the constructor or derivation of U_Location that makes it. Immutable; shared
// by the Python objects and the writers that use it.
struct Location;
using LocationRef = std::shared_ptr<Location const>;

struct Location {
  enum Kind { kPlain, kHashLine, kInstantiated, kCalledFrom } kind = kPlain;
  FileName file;  // kPlain: the file; kHashLine: the file the #line directive names
  int line = 0;   // kPlain: the line; kHashLine: the presumed line
  int column = 0;
  LocationRef includedFrom;                                 // kPlain
  std::vector<std::pair<LocationRef, std::string>> macros;  // kPlain: (expansion location, macro name)
  LocationRef base;                                         // the derived kinds: the location derived from
  LocationRef other;                                        // kInstantiated, kCalledFrom: the other location
  Entity instantiated;                                      // kInstantiated: the instantiated entity
  int depth = 1;                                            // an upper bound of the nesting it writes

  // The plain location a derivation starts from.
  Location const& root() const {
    Location const* l = this;
    while (l->kind != kPlain) l = l->base.get();
    return *l;
  }
};

LocationRef optionalLocation(py::handle value, char const* name) {
  if (value.is_none()) return nullptr;
  if (!py::isinstance<Location>(value)) throw py::type_error(std::string(name) + " must be a velk.Location or None");
  return value.cast<LocationRef>();
}

std::shared_ptr<Location> derived(LocationRef const& base, Location::Kind kind) {
  auto l = std::make_shared<Location>();
  l->kind = kind;
  l->base = base;
  l->depth = base->depth;
  return l;
}

struct Message;
using MessageRef = std::shared_ptr<Message const>;

// A parameter of a message.
struct Parameter {
  enum Kind { kText, kEntity, kTextList, kMessages } kind = kText;
  std::string text;
  Entity entity;
  std::vector<std::string> texts;
  std::vector<MessageRef> messages;
};

// A diagnostic or sub-message as Python describes it. Immutable.
struct Message {
  int number = 0;
  LocationRef location;  // null: the empty location
  std::vector<Parameter> parameters;
  bool pragmaHidden = false;
  bool userHidden = false;
  bool hardError = false;
  int depth = 1;
};

Parameter parameterArgument(py::handle value, int& depth) {
  Parameter p;
  if (py::isinstance<py::str>(value) || py::isinstance<py::bytes>(value)) {
    p.text = value.cast<std::string>();
  } else if (py::isinstance<Entity>(value)) {
    p.kind = Parameter::kEntity;
    p.entity = value.cast<Entity>();
  } else if (py::isinstance<py::list>(value) || py::isinstance<py::tuple>(value)) {
    // Texts make a text list, messages a sub-message list; an empty list is a text list.
    py::sequence const items = py::reinterpret_borrow<py::sequence>(value);
    bool const messages = items.size() > 0 && py::isinstance<Message>(items[0]);
    p.kind = messages ? Parameter::kMessages : Parameter::kTextList;
    for (py::handle item : items) {
      if (messages) {
        if (!py::isinstance<Message>(item)) throw py::type_error("a sub-message list holds velk.Message values only");
        MessageRef const m = item.cast<MessageRef>();
        depth = std::max(depth, m->depth + 1);
        p.messages.push_back(m);
      } else {
        if (!py::isinstance<py::str>(item) && !py::isinstance<py::bytes>(item))
          throw py::type_error("a text list holds str or bytes values only");
        p.texts.push_back(item.cast<std::string>());
      }
    }
  } else {
    throw py::type_error(
        "a parameter is str or bytes (a text), a velk.Entity, a list of texts or a list of velk.Message");
  }
  return p;
}

std::shared_ptr<Message> messageArgument(py::handle number, py::handle location, py::iterable parameters,
                                         bool pragmaHidden, bool userHidden, bool hardError) {
  auto m = std::make_shared<Message>();
  m->number = intArgument(number, "message number");
  m->location = optionalLocation(location, "location");
  // A text is iterable too, but one text is one parameter: refused rather than written one character at a time.
  if (py::isinstance<py::str>(parameters) || py::isinstance<py::bytes>(parameters))
    throw py::type_error("parameters is a list of parameters, not one text");
  if (m->location) m->depth = m->location->depth + 1;
  for (py::handle p : parameters) m->parameters.push_back(parameterArgument(p, m->depth));
  m->pragmaHidden = pragmaHidden;
  m->userHidden = userHidden;
  m->hardError = hardError;
  requireDepth(m->depth);
  return m;
}

// The (from, to) message numbers of a suppression record as decimal texts: each item an int (one message), a text,
// or a pair of them (to None or empty for one message).
M_SuppressionRecord::MessageList suppressedMessages(py::iterable items) {
  auto number = [](py::handle v) -> std::string {
    if (v.is_none()) return std::string();
    if (PyLong_Check(v.ptr())) return std::to_string(intArgument(v, "a suppressed message number"));
    return textArgument(v, "a suppressed message number");
  };
  M_SuppressionRecord::MessageList list;
  for (py::handle item : items) {
    if (py::isinstance<py::tuple>(item) || py::isinstance<py::list>(item)) {
      py::sequence const pair = py::reinterpret_borrow<py::sequence>(item);
      if (pair.size() != 2) throw py::value_error("a suppressed message range is a pair (from, to)");
      list.emplace_back(U_String(number(pair[0])), U_String(number(pair[1])));
    } else {
      list.emplace_back(U_String(number(item)), U_String());
    }
  }
  return list;
}

// The library's values a writer makes from the Python ones, made and released only under the library's lock.
class LibraryValues {
 public:
  // The U_Location of location, made once per Location object: the same object gives the same U_Location (whose
  // later writes in a session are back-references), a different object a U_Location of its own.
  U_Location const& location(LocationRef const& l) {
    auto found = m_locations.find(l.get());
    if (found != m_locations.end()) return found->second.second;
    U_Location made = make(*l);
    return m_locations.emplace(l.get(), std::make_pair(l, made)).first->second.second;
  }
  U_Location optional(LocationRef const& l) { return l ? location(l) : U_Location(); }

  U_BPtr<M_Diagnostic> diagnostic(Message const& m) {
    U_BPtr<M_Diagnostic> d(new M_Diagnostic(m.number, optional(m.location)));
    d->pragmaHidden = m.pragmaHidden;
    d->userHidden = m.userHidden;
    d->hardError = m.hardError;
    for (Parameter const& p : m.parameters) {
      switch (p.kind) {
        case Parameter::kText:
          d->addParameter(M_createParamType(U_String(p.text)));
          break;
        case Parameter::kEntity:
          d->addParameter(libraryEntity(p.entity), M_ParamQualified(p.entity.qualified));
          break;
        case Parameter::kTextList: {
          std::vector<U_String> texts;
          for (std::string const& t : p.texts) texts.emplace_back(t);
          d->addParameter(M_createParamType(texts));
          break;
        }
        case Parameter::kMessages: {
          M_DiagnosticMsgList list;
          for (MessageRef const& sub : p.messages) list.push_back(diagnostic(*sub));
          d->addParameter(list);
          break;
        }
      }
    }
    return d;
  }

 private:
  U_Location make(Location const& l) {
    switch (l.kind) {
      case Location::kPlain: {
        U_Filename const file = libraryFile(l.file);
        U_MacroHistory history;
        if (!l.macros.empty()) {
          std::vector<U_MacroHistoryNode> nodes;
          for (auto const& m : l.macros) nodes.emplace_back(location(m.first), U_getIdentifier(U_String(m.second)));
          history = U_MacroHistory(nodes.begin(), nodes.end());
        }
        if (l.includedFrom) return U_Location(location(l.includedFrom), file, l.line, l.column, history);
        return U_Location(file, l.line, l.column, history);
      }
      case Location::kHashLine:
        return location(l.base).addHashLine(libraryFile(l.file), l.line);
      case Location::kInstantiated:
        return location(l.base).instantiateLocation(location(l.other), libraryEntity(l.instantiated));
      case Location::kCalledFrom:
        return location(l.base).addCalledFromLocation(location(l.other));
    }
    return U_Location();
  }

  // Keyed by the Location object, which the entry keeps alive so that its address is not reused.
  std::map<Location const*, std::pair<LocationRef, U_Location>> m_locations;
};

// The error-file writer for Python: M_OutputRavedi with the library's values it made. Every call runs in the
// library's lock (Library::run) and needs no session.
class ErrorFileWriter {
 public:
  ErrorFileWriter(py::handle pathArg, bool append, bool durable) : m_path(pathBytes(pathArg)) {
    Library::run(nullptr, [&](ZOX&) {
      auto state = std::make_unique<State>();
      guarded(
          [&] {
            QL_String const name = QL_String::createSystem(QT_SystemStringType<std::string>(m_path));
            state->output = append ? M_OutputRavedi::append(name, durable) : M_OutputRavedi::create(name, durable);
          },
          append);
      m_state = std::move(state);
    });
  }
  // Without close(), discards what was written (the file named stays as it was).
  ~ErrorFileWriter() {
    if (m_state) Library::runHoldingGil([&] { m_state.reset(); });
  }
  ErrorFileWriter(ErrorFileWriter const&) = delete;
  ErrorFileWriter& operator=(ErrorFileWriter const&) = delete;

  void sessionStart(std::string const& payload) {
    use([&](State& s) { s.output->writeSessionStart(U_String(payload)); });
  }
  void diagnostic(MessageRef const& message, py::handle trailerArg) {
    bool const withTrailer = !trailerArg.is_none();
    int const trailer = withTrailer ? intArgument(trailerArg, "trailer") : 0;
    use([&](State& s) {
      U_BPtr<M_Diagnostic> const d = s.values.diagnostic(*message);
      if (withTrailer) {
        s.output->writeDiagnostic2(*d, trailer);
      } else {
        s.output->writeDiagnostic(*d);
      }
    });
  }
  void suppression(py::handle kindArg, py::handle tagLocationArg, py::handle tagArg, py::iterable messagesArg,
                   py::handle startArg, py::handle endArg) {
    unsigned int const kind = static_cast<unsigned int>(intArgument(kindArg, "kind", 0, 255));
    LocationRef const tagLocation = optionalLocation(tagLocationArg, "tag_location");
    std::string const tag = textArgument(tagArg, "tag");
    M_SuppressionRecord::MessageList const messages = suppressedMessages(messagesArg);
    LocationRef const start = optionalLocation(startArg, "start");
    LocationRef const end = optionalLocation(endArg, "end");
    use([&](State& s) {
      M_SuppressionRecord const record(kind, s.values.optional(tagLocation), U_String(tag), U_String(), messages,
                                       s.values.optional(start), s.values.optional(end));
      s.output->writeSuppression(record);
    });
  }
  // Puts the file in place; OSError when that fails (the file named then stays as it was). Nothing after a close.
  void close() {
    Library::run(nullptr, [&](ZOX&) {
      if (!m_state) return;
      std::unique_ptr<State> const state = std::move(m_state);
      guarded([&] { state->output->close(); }, false);
    });
  }
  // Drops what was written: the file named stays as it was.
  void discard() {
    Library::run(nullptr, [&](ZOX&) { m_state.reset(); });
  }
  bool closed() {
    return Library::run(nullptr, [&](ZOX&) { return !m_state; });
  }
  py::object path() const {
    return py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(m_path.data(), m_path.size()));
  }

 private:
  struct State {
    LibraryValues values;  // destroyed after the output, which may hold its locations
    U_BPtr<M_OutputRavedi> output;
  };

  // Runs body in the lock on the open writer; a ValueError once it is closed.
  template <typename Body>
  void use(Body body) {
    Library::run(nullptr, [&](ZOX&) {
      if (!m_state) throw ArgumentError("the error-file writer is closed");
      guarded([&] { body(*m_state); }, false);
    });
  }

  // "cannot append to '<file>': <the reader's text>".
  std::string appendFailure(std::string const& name, char const* what) const {
    std::string cause = what;
    while (!cause.empty() && (cause.back() == '\n' || cause.back() == ' ')) cause.pop_back();
    return zox::validUtf8("cannot append to '" + name + "': " + cause);
  }

  // Runs body, turning the writer's failures into the module's errors.
  template <typename Body>
  void guarded(Body body, bool appending) {
    std::string const name = zox::validUtf8(m_path);
    try {
      body();
    } catch (std::invalid_argument const& e) {
      throw ArgumentError(e.what());
    } catch (M_BadFileOpenException const& e) {
      int systemError = 0;
      try {
        std::rethrow_if_nested(e);
      } catch (std::system_error const& cause) {
        systemError = cause.code().value();
      } catch (...) {
      }
      throw FileWriteError("cannot write error file '" + name + "'", systemError, m_path);
    } catch (M_ErrorFileException const& e) {
      // The failed writes of a record (the file system took fewer bytes), or on append, a file that is no error
      // file of this version or does not read to its end.
      if (appending) throw ErrorFileError(appendFailure(name, e.what()));
      int const systemError = m_state && m_state->output.isSet() ? m_state->output->systemError() : 0;
      throw FileWriteError("cannot write error file '" + name + "'", systemError, m_path);
    } catch (U_Exception const& e) {
      if (appending) throw ErrorFileError(appendFailure(name, e.what()));
      throw;
    }
  }

  std::string m_path;
  std::unique_ptr<State> m_state;  // null once closed or discarded
};

// OSError(errno, strerror, filename) when a system call said why, else OSError(message).
void raiseFileWriteError(FileWriteError const& e) {
  py::object const filename =
      py::reinterpret_steal<py::object>(PyUnicode_DecodeFSDefaultAndSize(e.filename.data(), e.filename.size()));
  py::object error;
  if (e.systemError != 0) {
    error = py::reinterpret_borrow<py::object>(PyExc_OSError)(e.systemError,
                                                              std::system_category().message(e.systemError), filename);
  } else {
    error = py::reinterpret_borrow<py::object>(PyExc_OSError)(e.what());
  }
  PyErr_SetObject(PyExc_OSError, error.ptr());
}

}  // namespace

PYBIND11_MODULE(velk, m) {
  m.doc() =
      "Results of the RUV and DUVER analysers: diagnostics, counts, suppression state and message texts; and "
      "ErrorFileWriter, which writes error files.";

  // Translators are tried latest first: the two specific errors before every other runtime_error of the facade.
  py::object error = py::register_local_exception<std::runtime_error>(m, "Error", PyExc_RuntimeError);
  py::register_local_exception<ErrorFileError>(m, "ErrorFileError", error);
  py::register_local_exception<MessageFileError>(m, "MessageFileError", error);

  py::enum_<ZOXSourceLanguage>(m, "Language", "Source language of an error file (its message-number band).")
      .value("LANGUAGE_0", ZOX_LANGUAGE_0)
      .value("LANGUAGE_1", ZOX_LANGUAGE_1)
      .value("LANGUAGE_2", ZOX_LANGUAGE_2)
      .value("LANGUAGE_3", ZOX_LANGUAGE_3)
      .value("LANGUAGE_4", ZOX_LANGUAGE_4);

  m.attr("SUPPRESSED_BY_COMMENT") = static_cast<unsigned int>(ZOX_SUPPRESSED_BY_COMMENT);
  m.attr("PRAGMA_HIDDEN") = static_cast<unsigned int>(ZOX_PRAGMA_HIDDEN);
  m.attr("SUPPRESSED_BY_BASELINE") = static_cast<unsigned int>(ZOX_SUPPRESSED_BY_BASELINE);
  m.attr("MACRO_HIDDEN") = static_cast<unsigned int>(ZOX_MACRO_HIDDEN);

  py::class_<Diagnostic>(m, "Diagnostic", "One diagnostic with its sub-diagnostics, owned by Python.")
      .def_readonly("language", &Diagnostic::language)
      .def_property_readonly(
          "file", [](Diagnostic const& d) { return text(d.file); },
          "absolute path of the diagnostic's file (bytes that are not UTF-8 shown as U+FFFD)")
      .def_property_readonly(
          "file_bytes", [](Diagnostic const& d) { return raw(d.file); },
          "absolute path of the diagnostic's file as the library holds it")
      .def_readonly("line", &Diagnostic::line)
      .def_readonly("column", &Diagnostic::column)
      .def_readonly("message_number", &Diagnostic::messageNumber, "the message number within its language")
      .def_property_readonly(
          "parameters", [](Diagnostic const& d) { return textList(d.parameters, false); },
          "the parameter texts (bytes that are not UTF-8 shown as U+FFFD)")
      .def_property_readonly(
          "parameters_bytes", [](Diagnostic const& d) { return textList(d.parameters, true); },
          "the parameter texts as the error file holds them")
      .def_readonly("flags", &Diagnostic::flags, "suppression and hiding bits; 0 means active")
      .def_readonly("sub_diagnostics", &Diagnostic::subDiagnostics)
      .def_property_readonly("active", [](Diagnostic const& d) { return d.flags == 0; })
      .def_property_readonly("suppressed_by_comment",
                             [](Diagnostic const& d) { return d.has(ZOX_SUPPRESSED_BY_COMMENT); })
      .def_property_readonly("suppressed_by_baseline",
                             [](Diagnostic const& d) { return d.has(ZOX_SUPPRESSED_BY_BASELINE); })
      .def_property_readonly("pragma_hidden", [](Diagnostic const& d) { return d.has(ZOX_PRAGMA_HIDDEN); })
      .def_property_readonly("macro_hidden", [](Diagnostic const& d) { return d.has(ZOX_MACRO_HIDDEN); })
      .def("__repr__", [](Diagnostic const& d) {
        return text("<velk.Diagnostic " + d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
                    " message " + std::to_string(d.messageNumber) + " flags " + std::to_string(d.flags) + ">");
      });

  py::class_<Results>(m, "Results",
                      "The results facade: add() the source files, aggregate(), then query. Each Results is a "
                      "session of its own; Results objects may be used from several threads (calls into the library "
                      "take turns, and a session used after another one loads its error files again). Paths are "
                      "str, bytes or os.PathLike.")
      .def(py::init<>())
      .def("add", &Results::add, py::arg("source"), py::arg("output_dir"), py::arg("language") = ZOX_LANGUAGE_0,
           "Loads the error file of a source file; raises ErrorFileError when it is missing or unusable.")
      .def("remove", &Results::remove, py::arg("source"))
      .def("aggregate", &Results::aggregate,
           "Rebuilds the indices the queries read; call after the last add() or remove().")
      .def("files", &Results::files, py::kw_only(), py::arg("raw") = false,
           "Every file with diagnostics located in it, headers included, sorted by the bytes of the path; as str "
           "(bytes that are not UTF-8 shown as U+FFFD), or bytes with raw=True.")
      .def("diagnostics", &Results::diagnostics, py::arg("file"),
           "The diagnostics located in a file (str, bytes or os.PathLike), sorted by line, column, message number and "
           "parameters.")
      .def("error_diagnostics", &Results::errorDiagnostics, py::arg("source"), py::arg("output_dir"),
           py::arg("language") = ZOX_LANGUAGE_0, "The syntax errors of one translation unit's error file.")
      .def("cli_diagnostics", &Results::cliDiagnostics, py::arg("source"), py::arg("output_dir"),
           py::arg("language") = ZOX_LANGUAGE_0,
           "All diagnostics of one translation unit's error file, sorted, adjacent duplicates removed.")
      .def(
          "diagnostic_count", [](Results& r, py::handle f) { return r.count(f, &ZOX::getDiagnosticCount); },
          py::arg("file"))
      .def(
          "active_count", [](Results& r, py::handle f) { return r.count(f, &ZOX::getActiveCount); }, py::arg("file"))
      .def(
          "error_diagnostic_count", [](Results& r, py::handle f) { return r.count(f, &ZOX::getErrorDiagnosticCount); },
          py::arg("file"))
      .def(
          "has_error_diagnostics", [](Results& r, py::handle f) { return r.count(f, &ZOX::hasErrorDiagnostics); },
          py::arg("file"))
      .def("diagnostic_total", &Results::diagnosticTotal)
      .def("reset_all_containers", &Results::resetAllContainers,
           "Drops everything this Results loaded (the library keeps which files were main source files).");

  py::class_<ZOXMessageInfo>(m, "MessageInfo", "One message of a message file.")
      .def_property_readonly("text", [](ZOXMessageInfo const& i) { return text(i.text); })
      .def_property_readonly("extra_text", [](ZOXMessageInfo const& i) { return text(i.extraText); })
      .def_property_readonly("level_name", [](ZOXMessageInfo const& i) { return text(i.levelName); })
      .def_property_readonly("level_description", [](ZOXMessageInfo const& i) { return text(i.levelDescription); })
      .def_readonly("level", &ZOXMessageInfo::level)
      .def_readonly("known", &ZOXMessageInfo::known);

  py::class_<ZOXMessageCatalog>(m, "MessageCatalog",
                                "Message texts and levels: MessageCatalog(path) loads a message file (str, bytes or "
                                "os.PathLike), MessageCatalog() the product's as the library finds it (ZOCPPBIN, "
                                "else ZOCBIN). Texts with bytes that are not UTF-8 show them as U+FFFD.")
      .def(py::init([](py::object path) {
             bool const product = path.is_none();
             std::string const file = product ? std::string() : pathBytes(path);
             return Library::run(nullptr, [&](ZOX&) {
               auto catalog = std::make_unique<ZOXMessageCatalog>();
               std::string error;
               loadOrThrow(product ? catalog->loadProductFile(&error) : catalog->loadFile(file, &error), error);
               return catalog;
             });
           }),
           py::arg("path") = py::none())
      .def_property_readonly("file_name", [](ZOXMessageCatalog const& c) { return text(c.fileName()); })
      .def("__len__", &ZOXMessageCatalog::size)
      .def("lookup", &ZOXMessageCatalog::lookup, py::arg("message_number"),
           "The entry of a message number; an entry with known False for a number the file does not hold.")
      .def(
          "text", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return text(c.text(messageOf(d))); },
          py::arg("diagnostic"), "The diagnostic's message text with its parameters filled in.")
      .def(
          "level", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return c.level(messageOf(d)); },
          py::arg("diagnostic"))
      .def(
          "level_name", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return text(c.levelName(messageOf(d))); },
          py::arg("diagnostic"));

  m.def(
      "format_message_text",
      [](py::object const& messageText, py::iterable parameters) {
        std::string const t = messageText.cast<std::string>();
        return text(ZOXFormatMessageText(t, parameterList(parameters)));
      },
      py::arg("text"), py::arg("parameters"),
      "A message text with its %N placeholders filled in, or the parameters listed after it (str or bytes).");
  m.def(
      "has_placeholders", [](py::object const& t) { return ZOXHasPlaceholders(t.cast<std::string>()); },
      py::arg("text"));

  // ---- Writing error files ----

  // Tried before the translators above. pybind11's own exceptions (py::value_error, py::type_error) derive from
  // std::runtime_error, so they are set here as what they are, before velk.Error's translator would take them.
  py::register_local_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (py::builtin_exception const& e) {
      e.set_error();
    } catch (FileWriteError const& e) {
      raiseFileWriteError(e);
    } catch (ArgumentError const& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    }
  });

  m.attr("SUPPRESSION_COMMENT") = static_cast<unsigned int>(M_SUPPRESSION_COMMENT);
  m.attr("SUPPRESSION_BASELINE") = static_cast<unsigned int>(M_SUPPRESSION_BASELINE);

  py::class_<Entity>(m, "Entity",
                     "A program entity for a parameter or an instantiation: a name and a qualified name (the name when "
                     "not given), str or bytes. As a parameter it is written as its qualified name when qualified is "
                     "True, else as its name.")
      .def(py::init([](py::handle name, py::handle qualifiedName, bool qualified) {
             std::string const n = textArgument(name, "name");
             return Entity{n, qualifiedName.is_none() ? n : textArgument(qualifiedName, "qualified_name"), qualified};
           }),
           py::arg("name"), py::arg("qualified_name") = py::none(), py::kw_only(), py::arg("qualified") = false)
      .def_property_readonly("name", [](Entity const& e) { return raw(e.name); })
      .def_property_readonly("qualified_name", [](Entity const& e) { return raw(e.qualifiedName); })
      .def_readonly("qualified", &Entity::qualified)
      .def("__repr__", [](Entity const& e) { return text("<velk.Entity " + e.name + ">"); });

  py::class_<Location, std::shared_ptr<Location>>(
      m, "Location",
      "A position to write: Location(file, line, column=0, *, given=None, included_from=None, macro_history=()). "
      "file is str, bytes or os.PathLike; a relative path is made absolute against the current directory, and given "
      "(the path as the analyser was given it) defaults to file as passed. included_from is the Location of the "
      "#include that brought the file in; macro_history lists (Location, macro name) pairs of the expansions the "
      "position came through, the innermost first. with_hash_line, instantiated_from and called_from return new "
      "Locations with that context added. A writer writes a Location object in full once per session and refers to "
      "it afterwards; equal Locations made separately are written separately.")
      .def(py::init([](py::handle file, py::handle line, py::handle column, py::handle given, py::handle includedFrom,
                       py::iterable macroHistory) {
             auto l = std::make_shared<Location>();
             l->file = fileArgument(file, given);
             l->line = intArgument(line, "line");
             l->column = intArgument(column, "column");
             l->includedFrom = optionalLocation(includedFrom, "included_from");
             if (l->includedFrom) l->depth = std::max(l->depth, l->includedFrom->depth + 1);
             for (py::handle entry : macroHistory) {
               if (!py::isinstance<py::tuple>(entry) || py::len(entry) != 2)
                 throw py::type_error("a macro_history entry is a (Location, macro name) pair");
               py::tuple const pair = py::reinterpret_borrow<py::tuple>(entry);
               LocationRef const at = optionalLocation(pair[0], "a macro expansion location");
               if (!at) throw py::type_error("a macro expansion location must be a velk.Location");
               l->depth = std::max(l->depth, at->depth + 1);
               l->macros.emplace_back(at, textArgument(pair[1], "a macro name"));
             }
             requireDepth(l->depth);
             return l;
           }),
           py::arg("file"), py::arg("line"), py::arg("column") = 0, py::kw_only(), py::arg("given") = py::none(),
           py::arg("included_from") = py::none(), py::arg("macro_history") = py::tuple())
      .def(
          "with_hash_line",
          [](std::shared_ptr<Location> const& self, py::handle file, py::handle line, py::handle given) {
            std::shared_ptr<Location> l = derived(self, Location::kHashLine);
            l->file = fileArgument(file, given);
            l->line = intArgument(line, "line");
            requireDepth(l->depth);
            return l;
          },
          py::arg("file"), py::arg("line"), py::kw_only(), py::arg("given") = py::none(),
          "This position as a #line directive maps it: to line of file (replacing an earlier mapping).")
      .def(
          "instantiated_from",
          [](std::shared_ptr<Location> const& self, py::handle location, py::handle entity) {
            LocationRef const at = optionalLocation(location, "location");
            if (!at) throw py::type_error("location must be a velk.Location");
            std::shared_ptr<Location> l = derived(self, Location::kInstantiated);
            l->other = at;
            l->instantiated = entityArgument(entity, "entity");
            l->depth = self->depth + at->depth;
            requireDepth(l->depth);
            return l;
          },
          py::arg("location"), py::arg("entity"),
          "This position in a template instantiated at location for entity (a velk.Entity, str or bytes; written "
          "as its name).")
      .def(
          "called_from",
          [](std::shared_ptr<Location> const& self, py::handle location) {
            LocationRef const at = optionalLocation(location, "location");
            if (!at) throw py::type_error("location must be a velk.Location");
            std::shared_ptr<Location> l = derived(self, Location::kCalledFrom);
            l->other = at;
            l->depth = self->depth + at->depth;
            requireDepth(l->depth);
            return l;
          },
          py::arg("location"),
          "This position reached through the call at location; on a Location that already comes from a call, the "
          "call is added at the far end of its call chain.")
      .def_property_readonly("file",
                             [](Location const& l) {
                               std::string const& f = l.root().file.absolute;
                               return py::reinterpret_steal<py::object>(
                                   PyUnicode_DecodeFSDefaultAndSize(f.data(), static_cast<Py_ssize_t>(f.size())));
                             })
      .def_property_readonly("line", [](Location const& l) { return l.root().line; })
      .def_property_readonly("column", [](Location const& l) { return l.root().column; })
      .def("__repr__", [](Location const& l) {
        Location const& r = l.root();
        return text("<velk.Location " + r.file.absolute + ":" + std::to_string(r.line) + ":" +
                    std::to_string(r.column) + ">");
      });

  py::class_<Message, std::shared_ptr<Message>>(
      m, "Message",
      "A diagnostic or sub-message to write: Message(number, location, parameters=(), *, pragma_hidden=False, "
      "user_hidden=False, hard_error=False). location None is the empty location (allowed once the session has "
      "written a location). A parameter is str or bytes (a text), a velk.Entity, a list of texts (a text list) or a "
      "list of velk.Message (a sub-message list); an empty list is a text list.")
      .def(py::init(&messageArgument), py::arg("number"), py::arg("location"), py::arg("parameters") = py::tuple(),
           py::kw_only(), py::arg("pragma_hidden") = false, py::arg("user_hidden") = false,
           py::arg("hard_error") = false)
      .def_readonly("number", &Message::number)
      .def_property_readonly("location",
                             [](Message const& msg) { return std::const_pointer_cast<Location>(msg.location); })
      .def_readonly("pragma_hidden", &Message::pragmaHidden)
      .def_readonly("user_hidden", &Message::userHidden)
      .def_readonly("hard_error", &Message::hardError)
      .def("__repr__", [](Message const& msg) { return "<velk.Message " + std::to_string(msg.number) + ">"; });

  py::class_<ErrorFileWriter>(
      m, "ErrorFileWriter",
      "Writes an error file: ErrorFileWriter(path, append=False, *, durable=True), path str, bytes or os.PathLike. "
      "The file starts with a session (append=True keeps the records of an existing error file and starts a new "
      "session after them). Until close() succeeds the file named stays as it was, or absent: close() puts the new "
      "file in its place. As a context manager it closes on leaving, or discards what was written when the block "
      "raises. Raises OSError when the file cannot be written or put in place, ValueError for a value it cannot "
      "write (and after close), TypeError for an argument of the wrong type, and velk.ErrorFileError when the file "
      "to append to is no error file of this version or does not read to its end. durable=False does not wait for "
      "the disk on close (for files that can be made again).")
      .def(py::init([](py::handle path, bool append, bool durable) {
             return std::make_unique<ErrorFileWriter>(path, append, durable);
           }),
           py::arg("path"), py::arg("append") = false, py::kw_only(), py::arg("durable") = true)
      .def("__enter__", [](py::object self) { return self; })
      .def("__exit__",
           [](ErrorFileWriter& w, py::handle type, py::handle, py::handle) {
             if (type.is_none()) {
               w.close();
             } else {
               w.discard();
             }
             return false;
           })
      .def(
          "diagnostic",
          [](ErrorFileWriter& w, py::handle number, py::handle location, py::iterable parameters, bool pragmaHidden,
             bool userHidden, bool hardError, py::handle trailer) {
            w.diagnostic(messageArgument(number, location, parameters, pragmaHidden, userHidden, hardError), trailer);
          },
          py::arg("number"), py::arg("location"), py::arg("parameters") = py::tuple(), py::kw_only(),
          py::arg("pragma_hidden") = false, py::arg("user_hidden") = false, py::arg("hard_error") = false,
          py::arg("trailer") = py::none(),
          "Writes a diagnostic record; the arguments as velk.Message takes them. With trailer (an int) the record "
          "carries it (a record kind that readers read alike).")
      .def(
          "write",
          [](ErrorFileWriter& w, std::shared_ptr<Message> const& message, py::handle trailer) {
            w.diagnostic(message, trailer);
          },
          py::arg("message"), py::kw_only(), py::arg("trailer") = py::none(), "Writes a velk.Message as a diagnostic.")
      .def("suppression", &ErrorFileWriter::suppression, py::arg("kind"), py::arg("tag_location"), py::arg("tag"),
           py::arg("messages"), py::arg("start"), py::arg("end") = py::none(),
           "Writes a suppression record: kind (0 to 255; SUPPRESSION_COMMENT for a region marked by a comment, "
           "SUPPRESSION_BASELINE for one position a baseline accepted), the Location and text of its tag, the "
           "messages (each an int, a text, or a (from, to) pair of them), and the region from start to end (end "
           "None: start alone).")
      .def(
          "session_start",
          [](ErrorFileWriter& w, py::handle payload) { w.sessionStart(textArgument(payload, "payload")); },
          py::arg("payload") = py::bytes(),
          "Writes a session start (carrying payload, which readers skip); every Location is written in full again.")
      .def("close", &ErrorFileWriter::close,
           "Puts the file in place; a second close does nothing. Raises OSError when that fails, leaving the file "
           "named as it was.")
      .def("discard", &ErrorFileWriter::discard, "Drops what was written: the file named stays as it was.")
      .def_property_readonly("closed", &ErrorFileWriter::closed)
      .def_property_readonly("path", &ErrorFileWriter::path);

  m.def(
      "error_file_name",
      [](py::handle source, py::handle outputDir) -> py::object {
        std::string const s = pathBytes(source);
        std::string const o = pathBytes(outputDir);
        std::string const name = Library::run(nullptr, [&](ZOX&) {
          return M_formErrFilename(QL_String::createSystem(QT_SystemStringType<std::string>(o)),
                                   QL_String::createSystem(QT_SystemStringType<std::string>(s)))
              .getSystem()
              .str();
        });
        if (name.empty())
          throw py::value_error("a source whose last path component is empty, '.' or '..' has no error file");
        if (py::isinstance<py::bytes>(source)) return py::bytes(name);
        return py::reinterpret_steal<py::object>(
            PyUnicode_DecodeFSDefaultAndSize(name.data(), static_cast<Py_ssize_t>(name.size())));
      },
      py::arg("source"), py::arg("output_dir"),
      "The error file of source in output_dir, where Results.add looks for it (src/main.c in out: out/main.c.err); "
      "bytes when source is bytes, else str.");
}
