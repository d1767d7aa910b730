// M_DiagnosticManager: the process-wide state behind ZOX. It owns the suppression model, the suppression history
// and two diagnostic collections: the persistent one that add(), remove(), aggregate() and the per-file queries
// use, and a scratch one into which getErrorDiagnostics() and getCLIDiagnostics() load one translation unit at a
// time (emptied again at the end of every such call, failed or not).
//
// Every operation turns an internal failure into std::runtime_error with a fixed text naming the operation; see
// the .cpp for the texts.
#ifndef VELK_API_M_DIAGNOSTICMANAGER_H
#define VELK_API_M_DIAGNOSTICMANAGER_H

#include <memory>
#include <string>
#include <vector>

#include "api/ZOX.h"
#include "collection/M_DiagnosticCollectionData.h"
#include "message/M_Diagnostic.h"
#include "suppression/M_Suppression.h"
#include "suppression/M_SuppressionHistory.h"
#include "suppression/M_SuppressionRecord.h"
#include "util/U_BPtr.h"
#include "util/U_Filename.h"

namespace VELK {
namespace ZOXAPI {

class M_DiagnosticManager {
 public:
  // The single manager, created on first call (which also installs the manager's global option set); never
  // destroyed.
  static M_DiagnosticManager* getInstance();

  // The message-number base added to the diagnostics of an error file of the given language.
  static int languageBase(ZOXSourceLanguage language);

  // The path's text, interned as the absolute path of a file name whose given path is empty. Not resolved. The
  // empty path gives the unset file name, under which diagnostics without location data are filed.
  static U_Filename convertToFilename(std::string const& path);

  int add(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language);
  int remove(std::string const& sourceFile);
  void aggregate();
  int getErrorDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                          std::vector<ZOXDiagnostic*>* out);
  int getCLIDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                        std::vector<ZOXDiagnostic*>* out);
  int getDiagnostics(std::string const& file, std::vector<ZOXDiagnostic*>* out);
  int getAllFiles(std::vector<std::string>* out);
  int getDiagnosticTotal();
  bool hasErrorDiagnostics(std::string const& file);
  int getErrorDiagnosticCount(std::string const& file);
  int getDiagnosticCount(std::string const& file);
  int getActiveCount(std::string const& file);
  void resetAllContainers();
  // Empties the persistent collection and the suppression model and forgets the main source files.
  void erase();

  // Enters a comment (kind 1) or baseline (kind 2) record into the suppression model until the next aggregate();
  // other kinds are ignored.
  void addSupp(U_BPtr<M_SuppressionRecord> const& record);

  M_Suppression const& suppression() const { return m_Suppression; }
  M_SuppressionHistory const& history() const { return *m_History; }
  M_DiagnosticCollectionData& collection() { return *m_Collection; }
  M_DiagnosticCollectionData& tuCollection() { return *m_TUCollection; }

 private:
  M_DiagnosticManager();

  struct Loaded;
  // Steps shared by the three loaders; returns false when the error file is unusable.
  bool load(std::string const& sourceFile, std::string const& outputDir, bool sourceAsAbsPath, Loaded& loaded);
  // Stores the error file's comment and baseline records, message ranges shifted by base, in the history.
  void storeShiftedRecords(U_Filename const& file, std::vector<U_BPtr<M_SuppressionRecord>> const& records,
                           int base);
  void appendRecords(M_DiagnosticRanges const& ranges, std::vector<ZOXDiagnostic*>* out) const;

  std::vector<int> m_ExpandMessageList;
  M_Suppression m_Suppression;
  std::unique_ptr<M_SuppressionHistory> m_History;
  std::unique_ptr<M_DiagnosticCollectionData> m_Collection;
  std::unique_ptr<M_DiagnosticCollectionData> m_TUCollection;

  static M_DiagnosticManager* m_Instance;
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
