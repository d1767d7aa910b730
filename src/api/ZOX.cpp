/*
 * Implements the results facade by forwarding every call to the process-wide M_DiagnosticManager
 * singleton, so ZOX objects hold no state of their own. Each path argument is first copied with
 * backslashes turned into forward slashes, so both conventions reach the same manager entries;
 * paths are not otherwise resolved. Constructing and destroying a ZOX both erase the manager, so a
 * session lasts from one of these to the next. The file also frees the record trees that the
 * queries hand to callers.
 */
#include "api/ZOX.h"

#include <algorithm>
#include <cstddef>

#include "api/M_DiagnosticManager.h"
#include "message/M_SubMsgs.h"

namespace VELK {
namespace ZOXAPI {

// Ties the public bound to the reader's own bound, so changing one without the other stops the
// build instead of letting the documented 256 drift.
static_assert(static_cast<std::size_t>(ZOX_MAX_LOCATION_HISTORY_RECORDS) == M_maxLocationSubMsgs,
              "the facade names the bound the error-file reader cuts location histories at");

namespace {

// Takes the path by value and rewrites the copy; for example "C:\src\a.c" becomes "C:/src/a.c".
// Only the separators change, so "./a.c" and "a.c" stay two keys.
std::string slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

M_DiagnosticManager* manager() { return M_DiagnosticManager::getInstance(); }

}  // namespace

void ZOXDeleteDiagnostic(ZOXDiagnostic* record) {
  // Depth first without recursion, so that deeply nested records cannot exhaust the stack.
  std::vector<ZOXDiagnostic*> pending;
  if (record) pending.push_back(record);
  while (!pending.empty()) {
    ZOXDiagnostic* r = pending.back();
    pending.pop_back();
    // Children are collected before delete r, because deleting the record also frees its
    // subDiagnostics vector. Null children are skipped.
    for (ZOXDiagnostic* sub : r->subDiagnostics)
      if (sub) pending.push_back(sub);
    delete r;
  }
}

void ZOXDeleteDiagnostics(std::vector<ZOXDiagnostic*>& records) {
  for (ZOXDiagnostic* r : records) ZOXDeleteDiagnostic(r);
  // Clearing afterwards leaves the caller no dangling pointers to delete again.
  records.clear();
}

ZOX::ZOX() { manager()->erase(); }
ZOX::~ZOX() {
  // Any exception from erase is swallowed here, because one escaping a destructor would terminate
  // the program.
  try {
    manager()->erase();
  } catch (...) {
  }
}

int ZOX::add(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language) {
  return manager()->add(slashes(sourceFile), slashes(outputDir), language);
}
ZOXLoadFailure ZOX::lastLoadFailure() const { return manager()->lastLoadFailure(); }
int ZOX::remove(std::string const& sourceFile) { return manager()->remove(slashes(sourceFile)); }
void ZOX::aggregate() { manager()->aggregate(); }
int ZOX::getErrorDiagnostics(std::string const& sourceFile, std::string const& outputDir,
                             ZOXSourceLanguage language, std::vector<ZOXDiagnostic*>* out) {
  return manager()->getErrorDiagnostics(slashes(sourceFile), slashes(outputDir), language, out);
}
int ZOX::getCLIDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                           std::vector<ZOXDiagnostic*>* out) {
  return manager()->getCLIDiagnostics(slashes(sourceFile), slashes(outputDir), language, out);
}
int ZOX::getDiagnostics(std::string const& file, std::vector<ZOXDiagnostic*>* out) {
  return manager()->getDiagnostics(slashes(file), out);
}
int ZOX::visitDiagnostics(std::string const& file, ZOXDiagnosticVisitor& visitor) {
  return manager()->visitDiagnostics(slashes(file), visitor);
}
int ZOX::getAllFiles(std::vector<std::string>* out) { return manager()->getAllFiles(out); }
int ZOX::getDiagnosticTotal() { return manager()->getDiagnosticTotal(); }
bool ZOX::hasErrorDiagnostics(std::string const& file) { return manager()->hasErrorDiagnostics(slashes(file)); }
int ZOX::getErrorDiagnosticCount(std::string const& file) {
  return manager()->getErrorDiagnosticCount(slashes(file));
}
int ZOX::getDiagnosticCount(std::string const& file) { return manager()->getDiagnosticCount(slashes(file)); }
int ZOX::getActiveCount(std::string const& file) { return manager()->getActiveCount(slashes(file)); }
void ZOX::resetAllContainers() { manager()->resetAllContainers(); }

}  // namespace ZOXAPI
}  // namespace VELK
