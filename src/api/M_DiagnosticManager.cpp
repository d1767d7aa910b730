#include "api/M_DiagnosticManager.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "api/DiagnosticParamVistor.h"
#include "api/ZOXDiagnosticView.h"
#include "collection/M_SourceFilenameIndex.h"
#include "message/M_IOFormat.h"
#include "message/M_InputRavedi.h"
#include "message/M_LanguageBand.h"
#include "options/C_CmdArgs.h"
#include "options/C_MainSourceFiles.h"
#include "suppression/M_MessageKey.h"
#include "text/QL_String.h"

namespace VELK {
namespace ZOXAPI {

M_DiagnosticManager* M_DiagnosticManager::m_Instance = nullptr;

namespace {

// Runs `body`; any exception becomes std::runtime_error(text + path) with the exception nested in it.
template <class Body>
auto guarded(char const* text, std::string const& path, Body body) -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    std::throw_with_nested(std::runtime_error(std::string(text) + path));
  }
}

// guarded() for a loader: `failure` starts out as none (the body sets it when the error file is unusable), and the
// exception that leaves becomes a failure of kind ZOX_LOAD_INTERNAL_FAILURE.
template <class Body>
int guardedLoad(ZOXLoadFailure& failure, char const* text, std::string const& path, Body body) {
  failure = ZOXLoadFailure();
  try {
    return guarded(text, path, body);
  } catch (...) {
    std::exception_ptr const thrown = std::current_exception();
    M_ErrorFileFailure const cause = M_describeErrorFileFailure(thrown);
    failure = ZOXLoadFailure();
    failure.kind = ZOX_LOAD_INTERNAL_FAILURE;
    failure.message = cause.message;
    failure.systemError = cause.systemError;
    failure.exception = thrown;
    throw;
  }
}

// Empties a collection when the scope ends, however it ends.
class ScratchClearer {
 public:
  explicit ScratchClearer(M_DiagnosticCollectionData& c) : m_C(c) {}
  ~ScratchClearer() {
    try {
      m_C.clear();
    } catch (...) {
    }
  }
  ScratchClearer(ScratchClearer const&) = delete;
  ScratchClearer& operator=(ScratchClearer const&) = delete;

 private:
  M_DiagnosticCollectionData& m_C;
};

// A message-range bound shifted by base, as decimal text. The bound is read as the suppression model reads it
// (leading digits, saturated at the int limits); a bound that does not start with a positive number names no
// message and stays as it is. The result is capped at the largest int.
U_String shiftBound(U_String const& bound, int base) {
  long long const n = M_parseMessageNumber(bound);
  if (n <= 0 || base == 0) return bound;
  long long shifted = n + base;
  if (shifted > INT_MAX) shifted = INT_MAX;
  return U_String(std::to_string(shifted).c_str());
}

// A loaded message number shifted by base; the error file may hold any 32-bit number, so the sum is capped at the
// int limits instead of overflowing.
int shiftMessage(int msgId, int base) {
  long long const shifted = static_cast<long long>(msgId) + base;
  if (shifted > INT_MAX) return INT_MAX;
  if (shifted < INT_MIN) return INT_MIN;
  return static_cast<int>(shifted);
}

// Shifts each diagnostic's message number into the language's band and adds it to the collection as contributed by
// `file`.
template <class It>
void addShifted(M_DiagnosticCollectionData& collection, U_Filename const& file, It begin, It end, int base) {
  U_String const unused;
  for (It it = begin; it != end; ++it) {
    (*it)->msgId = shiftMessage((*it)->msgId, base);
    collection.addDiagnostic(unused, file, *it);
  }
}

}  // namespace

struct M_DiagnosticManager::Loaded {
  int base = 0;
  U_Filename file;
  U_BPtr<M_InputRavedi> reader;
};

M_DiagnosticManager* M_DiagnosticManager::getInstance() {
  if (!m_Instance) m_Instance = new M_DiagnosticManager();
  return m_Instance;
}

M_DiagnosticManager::M_DiagnosticManager()
    : m_ExpandMessageList(std::begin(M_expandedMessageNumbers), std::end(M_expandedMessageNumbers)) {
  // The manager's own global option set: diagnostic ordering and the cross-module analysis test read it. It is
  // processed without a configuration file, so a results client needs no analyser installation.
  U_BPtr<C_CmdArgs> args(new C_CmdArgs("duver"));
  args->resetDefaultOptions(args->getOptions());
  std::istringstream words("-cmaf\n/dummy/\n");
  C_OrphanStringHandler orphans;
  args->process(words, orphans);
  args->assignToGlobalOptions();

  resetAllContainers();
  m_TUCollection = newCollection(true);
}

std::unique_ptr<M_DiagnosticCollectionData> M_DiagnosticManager::newCollection(bool isSrcTU) const {
  std::unique_ptr<M_DiagnosticCollectionData> collection(new M_DiagnosticCollectionData());
  collection->setIsSrcTU(isSrcTU);
  collection->setExpandMessages(m_ExpandMessageList);
  return collection;
}

int M_DiagnosticManager::languageBase(ZOXSourceLanguage language) {
  return M_languageBandBase(static_cast<int>(language));
}

ZOXLoadFailure M_DiagnosticManager::toLoadFailure(M_ErrorFileFailure const& failure, std::string const& errorFile) {
  ZOXLoadFailure out;
  switch (failure.kind) {
    case M_ErrorFileFailure::kNone:
      return out;
    case M_ErrorFileFailure::kMissing:
      out.kind = ZOX_LOAD_MISSING;
      break;
    case M_ErrorFileFailure::kNotReadable:
      out.kind = ZOX_LOAD_NOT_READABLE;
      break;
    case M_ErrorFileFailure::kNotRegularFile:
      out.kind = ZOX_LOAD_NOT_REGULAR_FILE;
      break;
    case M_ErrorFileFailure::kTooLarge:
      out.kind = ZOX_LOAD_TOO_LARGE;
      break;
    case M_ErrorFileFailure::kUnknownVersion:
      out.kind = ZOX_LOAD_UNKNOWN_VERSION;
      break;
    case M_ErrorFileFailure::kDamaged:
      out.kind = ZOX_LOAD_DAMAGED;
      break;
    case M_ErrorFileFailure::kOther:
      out.kind = ZOX_LOAD_INTERNAL_FAILURE;
      break;
  }
  out.errorFile = errorFile;
  out.message = failure.message;
  out.systemError = failure.systemError;
  out.exception = failure.exception;
  return out;
}

U_Filename M_DiagnosticManager::convertToFilename(std::string const& path) {
  // Diagnostics without location data are filed under the unset file name, which getAllFiles lists as the
  // empty path: the empty path names that file, so that every listed file can be queried.
  if (path.empty()) return U_Filename();
  // The path's bytes up to the first NUL are its text, interned as they are.
  return U_Filename(U_FileSingletonString::getString(path.c_str(), std::strlen(path.c_str())),
                    U_FileSingletonString::getString(""));
}

bool M_DiagnosticManager::load(std::string const& sourceFile, std::string const& outputDir, bool sourceAsAbsPath,
                               Loaded& loaded) {
  loaded.file = convertToFilename(sourceFile);
  C_addMainSourceFile(loaded.file);
  std::string const source = sourceAsAbsPath ? loaded.file.getAbsPath().str() : sourceFile;
  QL_String const sourceText = QL_String::createUTF8(source.c_str());
  QL_String const errFile = M_formErrFilename(QL_String::createUTF8(outputDir.c_str()), sourceText);
  M_ErrorFileFailure failure;
  loaded.reader = M_InputRavedi::openForSourceFileWithErrorFile(sourceText, errFile, &failure);
  if (!loaded.reader.isSet()) {
    m_LastLoadFailure = toLoadFailure(failure, errFile.getUTF8());
    return false;
  }
  int sequence = 0;
  for (auto it = loaded.reader->getDiagBegin(); it != loaded.reader->getDiagEnd(); ++it) (*it)->sequence = ++sequence;
  return true;
}

std::vector<U_BPtr<M_SuppressionRecord>> M_DiagnosticManager::shiftedRecords(M_InputRavedi const& reader, int base) {
  std::vector<U_BPtr<M_SuppressionRecord>> shifted;
  shifted.reserve(static_cast<std::size_t>(reader.getSuppEnd() - reader.getSuppBegin()));
  for (auto it = reader.getSuppBegin(); it != reader.getSuppEnd(); ++it) {
    U_BPtr<M_SuppressionRecord> const& r = *it;
    if (!M_isSuppressingKind(r->getKind())) continue;
    // A record whose every bound stays as it is (base 0, or bounds that are no positive number) is shared with the
    // reader rather than copied: records are immutable but for the entity, which only a copy here would set.
    M_SuppressionRecord::MessageList messages;
    bool changed = false;
    if (base != 0) {
      messages.reserve(r->getMessages().size());
      for (auto const& range : r->getMessages()) {
        messages.emplace_back(shiftBound(range.first, base),
                              range.second.empty() ? range.second : shiftBound(range.second, base));
        changed = changed || messages.back() != range;
      }
    }
    if (!changed) {
      shifted.push_back(r);
      continue;
    }
    U_BPtr<M_SuppressionRecord> copy(new M_SuppressionRecord(r->getKind(), r->getTagLocation(), r->getTag(),
                                                             r->getComment(), messages, r->getStartLocation(),
                                                             r->getEndLocation()));
    copy->setEntity(r->getEntity());
    shifted.push_back(copy);
  }
  return shifted;
}

void M_DiagnosticManager::appendRecords(M_DiagnosticRanges const& ranges, M_Suppression const& suppression,
                                        std::vector<ZOXDiagnostic*>* out) {
  for (auto it = ranges.first; it != ranges.second; ++it) {
    ZOXDiagnostic* record = DiagnosticParamVistor::convertMDiagToZOXDiag(*it, suppression);
    if (record) out->push_back(record);
  }
}

int M_DiagnosticManager::add(std::string const& sourceFile, std::string const& outputDir,
                             ZOXSourceLanguage language) {
  return guardedLoad(m_LastLoadFailure, "ZOX::add() - Failure to load err file for: ", sourceFile, [&] {
    Loaded loaded;
    int const base = languageBase(language);
    if (!load(sourceFile, outputDir, false, loaded)) return 1;
    addShifted(*m_Collection, loaded.file, loaded.reader->getDiagBegin(), loaded.reader->getDiagEnd(), base);
    // The records follow the diagnostics into the language's band. A file loaded again in the same language adds
    // no second copy; loaded in another language, its diagnostics are in two bands and so are its records.
    if (m_StoredRecordBands.insert(std::make_pair(loaded.file, base)).second) {
      std::vector<U_BPtr<M_SuppressionRecord>> const shifted = shiftedRecords(*loaded.reader, base);
      m_History->storeSuppressionRecords(loaded.file, shifted.begin(), shifted.end(), true);
    }
    return 0;
  });
}

int M_DiagnosticManager::remove(std::string const& sourceFile) {
  return guarded("ZOX::remove() - failed to remove file from collection:", sourceFile, [&] {
    U_Filename const f = convertToFilename(sourceFile);
    m_History->remove(f);
    forgetRecordBands(f);
    m_Collection->removeErrFileDiagnostics(f);
    return 0;
  });
}

void M_DiagnosticManager::aggregate() {
  try {
    m_History->reset(m_Suppression);
    m_Collection->aggregate();
  } catch (std::runtime_error const& e) {
    std::cout << e.what() << std::endl;
  } catch (...) {
    throw std::runtime_error("ZOX::aggregate() - Failure to update diagnostic collection indices");
  }
}

int M_DiagnosticManager::getErrorDiagnostics(std::string const& sourceFile, std::string const& outputDir,
                                             ZOXSourceLanguage language, std::vector<ZOXDiagnostic*>* out) {
  return guardedLoad(
      m_LastLoadFailure, "ZOX::getErrorDiagnostics() - Failure to retrieve diagnostics from collection for file:\n",
      sourceFile, [&] {
        if (!out) return 1;
        ScratchClearer clearer(*m_TUCollection);
        Loaded loaded;
        int const base = languageBase(language);
        if (!load(sourceFile, outputDir, false, loaded)) return 2;
        addShifted(*m_TUCollection, loaded.file, loaded.reader->getDiagBegin(), loaded.reader->getDiagEnd(), base);
        m_TUCollection->aggregate();
        appendRecords(M_SyntaxFilenameIndex::getDiagnostics(loaded.file, m_TUCollection.get()), m_Suppression, out);
        return 0;
      });
}

int M_DiagnosticManager::getCLIDiagnostics(std::string const& sourceFile, std::string const& outputDir,
                                           ZOXSourceLanguage language, std::vector<ZOXDiagnostic*>* out) {
  return guardedLoad(
      m_LastLoadFailure, "ZOX::getCLIDiagnostics() - Failure to retrieve diagnostics from collection for file:\n",
      sourceFile, [&] {
        if (!out) return 1;
        ScratchClearer clearer(*m_TUCollection);
        Loaded loaded;
        int const base = languageBase(language);
        if (!load(sourceFile, outputDir, true, loaded)) return 2;
        std::vector<U_BPtr<M_Diagnostic>> diags(loaded.reader->getDiagBegin(), loaded.reader->getDiagEnd());
        std::sort(diags.begin(), diags.end(), [](U_BPtr<M_Diagnostic> const& a, U_BPtr<M_Diagnostic> const& b) {
          return M_isDiagnosticLessByLoc(a, b);
        });
        diags.erase(std::unique(diags.begin(), diags.end(),
                                [](U_BPtr<M_Diagnostic> const& kept, U_BPtr<M_Diagnostic> const& next) {
                                  return M_isDiagnosticEqualByLoc(kept, next);
                                }),
                    diags.end());
        addShifted(*m_TUCollection, loaded.file, diags.begin(), diags.end(), base);
        // The translation unit's own records, in the band of this call, decide its flags. The loaded project's
        // suppression model and history stay as they are: another call, or add() in another language, must not
        // find records of this one there.
        M_Suppression own;
        for (auto const& r : shiftedRecords(*loaded.reader, base)) own.addSuppressionRecord(r);
        m_TUCollection->aggregate();
        appendRecords(M_SourceFilenameIndex::getDiagnostics(loaded.file, m_TUCollection.get()), own, out);
        return 0;
      });
}

int M_DiagnosticManager::getDiagnostics(std::string const& file, std::vector<ZOXDiagnostic*>* out) {
  return guarded("ZOX::getDiagnostics() - Failure to retrieve diagnostics from collection for file:\n", file, [&] {
    if (!out) return 1;
    appendRecords(M_SourceFilenameIndex::getDiagnostics(convertToFilename(file), m_Collection.get()), m_Suppression,
                  out);
    return 0;
  });
}

int M_DiagnosticManager::visitDiagnostics(std::string const& file, ZOXDiagnosticVisitor& visitor) {
  return guarded("ZOX::visitDiagnostics() - Failure to visit diagnostics of file:\n", file, [&] {
    M_DiagnosticRanges const ranges =
        M_SourceFilenameIndex::getDiagnostics(convertToFilename(file), m_Collection.get());
    for (auto it = ranges.first; it != ranges.second; ++it)
      if (!visitor.visit(ZOXDiagnosticViewAccess::make((*it).pointer(), m_Suppression))) break;
    return 0;
  });
}

int M_DiagnosticManager::getAllFiles(std::vector<std::string>* out) {
  return guarded("ZOX::getAllFiles() - Failure to retrieve file list from filename index.", "", [&] {
    if (!out) return 1;
    for (auto it = M_SourceFilenameIndex::begin(m_Collection.get()); it != M_SourceFilenameIndex::end(m_Collection.get());
         ++it) {
      std::string const path = it->first.isSet() ? it->first.getAbsPath().str() : std::string();
      out->push_back(QL_String::createUTF8(path.c_str()).getUTF8());
    }
    return 0;
  });
}

int M_DiagnosticManager::getDiagnosticTotal() {
  return guarded("ZOX::getDiagnosticTotal() \n", "", [&] {
    return static_cast<int>(M_SourceFilenameIndex::diagnosticTotal(m_Collection.get()));
  });
}

bool M_DiagnosticManager::hasErrorDiagnostics(std::string const& file) {
  return guarded("ZOX::hasSyntaxErrors() - Failure or file:\n", file, [&] {
    return M_SyntaxFilenameIndex::diagnosticCount(m_Collection.get(), convertToFilename(file)) != 0;
  });
}

int M_DiagnosticManager::getErrorDiagnosticCount(std::string const& file) {
  return guarded("ZOX::getSyntaxErrorCount() - Failure for file:\n", file, [&] {
    return static_cast<int>(M_SyntaxFilenameIndex::diagnosticCount(m_Collection.get(), convertToFilename(file)));
  });
}

int M_DiagnosticManager::getDiagnosticCount(std::string const& file) {
  return guarded("ZOX::getDiagnosticCount() - Failure for file:\n", file, [&] {
    return static_cast<int>(M_SourceFilenameIndex::diagnosticCount(m_Collection.get(), convertToFilename(file)));
  });
}

int M_DiagnosticManager::getActiveCount(std::string const& file) {
  return guarded("ZOX::getActiveCount() - Failure to get active diagnostic counts:\n", file, [&] {
    M_DiagnosticRanges const ranges =
        M_SourceFilenameIndex::getDiagnostics(convertToFilename(file), m_Collection.get());
    int active = 0;
    for (auto it = ranges.first; it != ranges.second; ++it)
      if (DiagnosticParamVistor::recordFlags(*it, m_Suppression) == 0) ++active;
    return active;
  });
}

void M_DiagnosticManager::forgetRecordBands(U_Filename const& file) {
  auto it = m_StoredRecordBands.lower_bound(std::make_pair(file, INT_MIN));
  while (it != m_StoredRecordBands.end() && it->first == file) it = m_StoredRecordBands.erase(it);
}

void M_DiagnosticManager::resetAllContainers() {
  m_History.reset(new M_SuppressionHistory());
  m_StoredRecordBands.clear();
  m_Collection = newCollection(false);
}

void M_DiagnosticManager::erase() {
  guarded("ZOX::erase() - Failed to clear memory", "", [&] {
    // Nothing of the previous session may reach the next: the error-file records kept in the history would
    // otherwise come back at the next aggregate(), after the analyser may have rewritten the files.
    m_Collection->clear();
    m_TUCollection->clear();
    m_Suppression.clear();
    m_History.reset(new M_SuppressionHistory());
    m_StoredRecordBands.clear();
    m_LastLoadFailure = ZOXLoadFailure();
    C_clearMainSourceFileCache();
    C_resetSuppressedFileCache();
    return 0;
  });
}

void M_DiagnosticManager::addSupp(U_BPtr<M_SuppressionRecord> const& record) {
  if (record.isSet() && M_isSuppressingKind(record->getKind())) m_Suppression.addSuppressionRecord(record);
}

}  // namespace ZOXAPI
}  // namespace VELK
