// The Python module velk: the results facade ZOX and the message-text interface for Python programs.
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
// Threads: the library serves one thread at a time and keeps one process-wide state, while every Results object
// stands for a session of its own. Every call that uses the library's process-wide state (everything but the look-ups
// in a loaded MessageCatalog and the text formatting) goes through Library::run, which releases the GIL,
// takes the module's one lock, brings the caller's session into the library (when another Results used it last:
// clears it and repeats the session's steps), makes the call on C++ values only, and lets the lock go before it
// takes the GIL back. No thread ever waits for the GIL while holding the lock, so the two cannot deadlock.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "output/TextSafety.h"
#include "api/ZOX.h"
#include "api/ZOXMessageText.h"

namespace py = pybind11;
using namespace VELK::ZOXAPI;

namespace {

struct ErrorFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct MessageFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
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
    } catch (ErrorFileError const&) {
      throw;
    } catch (MessageFileError const&) {
      throw;
    } catch (std::exception const& e) {
      current() = kNone;
      throw std::runtime_error(zox::validUtf8(e.what()));
    }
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

}  // namespace

PYBIND11_MODULE(velk, m) {
  m.doc() = "Results of the RUV and DUVER analysers: diagnostics, counts, suppression state and message texts.";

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
}
