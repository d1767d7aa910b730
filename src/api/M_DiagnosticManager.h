// M_DiagnosticManager: the process-wide state behind ZOX. It owns the suppression model, the suppression history
// and two diagnostic collections: the persistent one that add(), remove(), aggregate() and the per-file queries
// use, and a scratch one into which getErrorDiagnostics() and getCLIDiagnostics() load one translation unit at a
// time (emptied again at the end of every such call, failed or not).
//
// Suppression: add() stores the comment and baseline records of a loaded error file in the history, their message
// ranges shifted into the band its diagnostics were loaded into; aggregate() rebuilds the model from the history.
// getCLIDiagnostics() flags its records with the translation unit's own records only and changes neither the model
// nor the history; getErrorDiagnostics() returns hard errors, which are never suppressed.
//
// Every operation turns an internal failure into std::runtime_error with a fixed text naming the operation (see the
// .cpp for the texts), with the exception that caused it nested in it (std::rethrow_if_nested). Why the last loader
// (add, getErrorDiagnostics, getCLIDiagnostics) could not load its error file is kept for lastLoadFailure().
#ifndef VELK_API_M_DIAGNOSTICMANAGER_H
#define VELK_API_M_DIAGNOSTICMANAGER_H

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/ZOX.h"
#include "collection/M_DiagnosticCollectionData.h"
#include "message/M_Diagnostic.h"
#include "message/M_InputRavedi.h"
#include "suppression/M_Suppression.h"
#include "suppression/M_SuppressionHistory.h"
#include "message/M_SuppressionRecord.h"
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

  // The failure of the error file errorFile (UTF-8) in the facade's terms.
  static ZOXLoadFailure toLoadFailure(M_ErrorFileFailure const& failure, std::string const& errorFile);

  // The path's text, interned as the absolute path of a file name whose given path is empty. Not resolved. The
  // empty path gives the unset file name, under which diagnostics without location data are filed.
  static U_Filename convertToFilename(std::string const& path);

  int add(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language);
  // Why the last add(), getErrorDiagnostics() or getCLIDiagnostics() did not load its error file; kind ZOX_LOAD_OK
  // when it did, or when none was called since the last erase().
  ZOXLoadFailure const& lastLoadFailure() const { return m_LastLoadFailure; }
  int remove(std::string const& sourceFile);
  void aggregate();
  int getErrorDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                          std::vector<ZOXDiagnostic*>* out);
  int getCLIDiagnostics(std::string const& sourceFile, std::string const& outputDir, ZOXSourceLanguage language,
                        std::vector<ZOXDiagnostic*>* out);
  int getDiagnostics(std::string const& file, std::vector<ZOXDiagnostic*>* out);
  int visitDiagnostics(std::string const& file, ZOXDiagnosticVisitor& visitor);
  int getAllFiles(std::vector<std::string>* out);
  int getDiagnosticTotal();
  bool hasErrorDiagnostics(std::string const& file);
  int getErrorDiagnosticCount(std::string const& file);
  int getDiagnosticCount(std::string const& file);
  int getActiveCount(std::string const& file);
  // Drops the persistent collection and the suppression history, keeping the suppression model, the scratch
  // collection and the main-source-file registrations.
  void resetAllContainers();
  // Ends a session: empties both collections, the suppression model (tag registry included) and the suppression
  // history, and forgets the main source files and the quiet-file answers. Nothing loaded before applies after.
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
  // The error file's comment and baseline records with their message ranges shifted by base: a copy of each record
  // that the shift changes, the reader's own record for one it leaves as it is.
  static std::vector<U_BPtr<M_SuppressionRecord>> shiftedRecords(M_InputRavedi const& reader, int base);
  // Converts each diagnostic of the ranges, flagged by `suppression`, and appends the records to *out.
  static void appendRecords(M_DiagnosticRanges const& ranges, M_Suppression const& suppression,
                            std::vector<ZOXDiagnostic*>* out);
  // An empty collection set up as the manager uses it: the translation-unit rules when isSrcTU, the messages to
  // expand.
  std::unique_ptr<M_DiagnosticCollectionData> newCollection(bool isSrcTU) const;
  // Forgets which bands of the file's records the history holds (the file's records were removed).
  void forgetRecordBands(U_Filename const& file);

  std::vector<int> m_ExpandMessageList;
  M_Suppression m_Suppression;
  std::unique_ptr<M_SuppressionHistory> m_History;
  // The (analysed file, language base) pairs whose error-file records the history holds, shifted by that base.
  std::set<std::pair<U_Filename, int>> m_StoredRecordBands;
  std::unique_ptr<M_DiagnosticCollectionData> m_Collection;
  std::unique_ptr<M_DiagnosticCollectionData> m_TUCollection;
  ZOXLoadFailure m_LastLoadFailure;

  static M_DiagnosticManager* m_Instance;
};

}  // namespace ZOXAPI
}  // namespace VELK

#endif
