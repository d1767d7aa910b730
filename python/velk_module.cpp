// The Python module velk: the results facade ZOX and the message-text interface for Python programs.
//
// Diagnostics cross into Python as plain values: each client record (with its sub-records) is copied into a
// Diagnostic that Python owns, and the library's records are deleted before the call returns, so no record is
// shared between the two sides. Failures become Python exceptions: velk.Error (a RuntimeError) carries the
// facade's own texts, velk.ErrorFileError says that a source file has no usable error file, velk.MessageFileError
// that a message file cannot be read or located.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
  return "no usable error file for " + source + " in " + outputDir;
}

// The facade. Every Results object works on the same process-wide state, which creating one clears.
class Results {
 public:
  void add(std::string const& source, std::string const& outputDir, ZOXSourceLanguage language) {
    if (m_zox.add(source, outputDir, language) != ZOX_OK) throw ErrorFileError(unusable(source, outputDir));
  }
  std::vector<Diagnostic> errorDiagnostics(std::string const& source, std::string const& outputDir,
                                           ZOXSourceLanguage language) {
    return tuQuery(source, outputDir, [&](std::vector<ZOXDiagnostic*>* out) {
      return m_zox.getErrorDiagnostics(source, outputDir, language, out);
    });
  }
  std::vector<Diagnostic> cliDiagnostics(std::string const& source, std::string const& outputDir,
                                         ZOXSourceLanguage language) {
    return tuQuery(source, outputDir, [&](std::vector<ZOXDiagnostic*>* out) {
      return m_zox.getCLIDiagnostics(source, outputDir, language, out);
    });
  }
  std::vector<std::string> files() {
    std::vector<std::string> out;
    m_zox.getAllFiles(&out);
    return out;
  }
  std::vector<Diagnostic> diagnostics(std::string const& file) {
    return collect([&](std::vector<ZOXDiagnostic*>* out) { m_zox.getDiagnostics(file, out); });
  }

  ZOX m_zox;

 private:
  template <typename Query>
  std::vector<Diagnostic> tuQuery(std::string const& source, std::string const& outputDir, Query query) {
    int result = ZOX_OK;
    std::vector<Diagnostic> values = collect([&](std::vector<ZOXDiagnostic*>* out) { result = query(out); });
    if (result != ZOX_OK) throw ErrorFileError(unusable(source, outputDir));
    return values;
  }
};

void loadOrThrow(bool loaded, std::string const& error) {
  if (!loaded) throw MessageFileError(error);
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
      .def_readonly("file", &Diagnostic::file, "absolute path of the diagnostic's file")
      .def_readonly("line", &Diagnostic::line)
      .def_readonly("column", &Diagnostic::column)
      .def_readonly("message_number", &Diagnostic::messageNumber, "the message number within its language")
      .def_readonly("parameters", &Diagnostic::parameters)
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
        return "<velk.Diagnostic " + d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) +
               " message " + std::to_string(d.messageNumber) + " flags " + std::to_string(d.flags) + ">";
      });

  py::class_<Results>(m, "Results",
                      "The results facade. All Results objects share one process-wide state, which creating one "
                      "clears: add() the source files, aggregate(), then query.")
      .def(py::init<>())
      .def("add", &Results::add, py::arg("source"), py::arg("output_dir"),
           py::arg("language") = ZOX_LANGUAGE_0,
           "Loads the error file of a source file; raises ErrorFileError when it is missing or unusable.")
      .def("remove", [](Results& r, std::string const& source) { r.m_zox.remove(source); }, py::arg("source"))
      .def("aggregate", [](Results& r) { r.m_zox.aggregate(); },
           "Rebuilds the indices the queries read; call after the last add() or remove().")
      .def("files", &Results::files, "Every file with diagnostics located in it, headers included.")
      .def("diagnostics", &Results::diagnostics, py::arg("file"), "The diagnostics located in a file.")
      .def("error_diagnostics", &Results::errorDiagnostics, py::arg("source"), py::arg("output_dir"),
           py::arg("language") = ZOX_LANGUAGE_0, "The syntax errors of one translation unit's error file.")
      .def("cli_diagnostics", &Results::cliDiagnostics, py::arg("source"), py::arg("output_dir"),
           py::arg("language") = ZOX_LANGUAGE_0,
           "All diagnostics of one translation unit's error file, sorted, adjacent duplicates removed.")
      .def("diagnostic_count", [](Results& r, std::string const& f) { return r.m_zox.getDiagnosticCount(f); },
           py::arg("file"))
      .def("active_count", [](Results& r, std::string const& f) { return r.m_zox.getActiveCount(f); },
           py::arg("file"))
      .def("error_diagnostic_count",
           [](Results& r, std::string const& f) { return r.m_zox.getErrorDiagnosticCount(f); }, py::arg("file"))
      .def("has_error_diagnostics", [](Results& r, std::string const& f) { return r.m_zox.hasErrorDiagnostics(f); },
           py::arg("file"))
      .def("diagnostic_total", [](Results& r) { return r.m_zox.getDiagnosticTotal(); })
      .def("reset_all_containers", [](Results& r) { r.m_zox.resetAllContainers(); });

  py::class_<ZOXMessageInfo>(m, "MessageInfo", "One message of a message file.")
      .def_readonly("text", &ZOXMessageInfo::text)
      .def_readonly("extra_text", &ZOXMessageInfo::extraText)
      .def_readonly("level_name", &ZOXMessageInfo::levelName)
      .def_readonly("level_description", &ZOXMessageInfo::levelDescription)
      .def_readonly("level", &ZOXMessageInfo::level)
      .def_readonly("known", &ZOXMessageInfo::known);

  py::class_<ZOXMessageCatalog>(m, "MessageCatalog",
                                "Message texts and levels: MessageCatalog(path) loads a message file, "
                                "MessageCatalog() the product's as the library finds it (ZOCPPBIN, else ZOCBIN).")
      .def(py::init([](py::object path) {
             auto catalog = std::make_unique<ZOXMessageCatalog>();
             std::string error;
             if (path.is_none()) {
               loadOrThrow(catalog->loadProductFile(&error), error);
             } else {
               loadOrThrow(catalog->loadFile(path.cast<std::string>(), &error), error);
             }
             return catalog;
           }),
           py::arg("path") = py::none())
      .def_property_readonly("file_name", &ZOXMessageCatalog::fileName)
      .def("__len__", &ZOXMessageCatalog::size)
      .def("lookup", &ZOXMessageCatalog::lookup, py::arg("message_number"),
           "The entry of a message number; an entry with known False for a number the file does not hold.")
      .def("text", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return c.text(messageOf(d)); },
           py::arg("diagnostic"), "The diagnostic's message text with its parameters filled in.")
      .def("level", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return c.level(messageOf(d)); },
           py::arg("diagnostic"))
      .def("level_name", [](ZOXMessageCatalog const& c, Diagnostic const& d) { return c.levelName(messageOf(d)); },
           py::arg("diagnostic"));

  m.def("format_message_text", &ZOXFormatMessageText, py::arg("text"), py::arg("parameters"),
        "A message text with its %N placeholders filled in, or the parameters listed after it.");
  m.def("has_placeholders", &ZOXHasPlaceholders, py::arg("text"));
}
