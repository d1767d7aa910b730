// Query facades over the file-keyed indices of a diagnostic collection:
//   M_SourceFilenameIndex - diagnostics by the file they occur in;
//   M_SyntaxFilenameIndex - syntax errors (hard errors) by translation unit.
// The overloads without a collection argument use the process-wide collection (getDiagnosticCollectionData()).
// Every count counts recorded group iterators, not members: a group with five members counts once per recording.
// Queries see what the collection's last aggregation recorded.
#ifndef VELK_COLLECTION_M_SOURCEFILENAMEINDEX_H
#define VELK_COLLECTION_M_SOURCEFILENAMEINDEX_H

#include <cstdint>
#include <vector>

#include "collection/M_DiagnosticCollectionData.h"
#include "collection/M_DiagnosticIndex.h"
#include "util/U_Filename.h"

class M_SourceFilenameIndex {
 public:
  static M_FileIndex::const_iterator begin();
  static M_FileIndex::const_iterator end();
  static M_FileIndex::const_iterator begin(M_DiagnosticCollectionData* c);
  static M_FileIndex::const_iterator end(M_DiagnosticCollectionData* c);

  // Number of files in the process-wide collection's source-file index.
  static std::uint32_t keyCount();
  // Sum over all files of the number of recorded groups.
  static std::uint32_t diagnosticTotal();
  static std::uint32_t diagnosticTotal(M_DiagnosticCollectionData* c);
  // Number of groups recorded under the file; 0 when it has no entry.
  static std::uint32_t diagnosticCount(U_Filename const& f);
  static std::uint32_t diagnosticCount(M_DiagnosticCollectionData* c, U_Filename const& f);

  // (begin, end) over the groups recorded under the files, files in the given order.
  static M_DiagnosticRanges getDiagnostics(std::vector<U_Filename> const& files, M_DiagnosticCollectionData* c);
  static M_DiagnosticRanges getDiagnostics(U_Filename const& file, M_DiagnosticCollectionData* c);
  static M_DiagnosticRanges getDiagnostics(std::vector<U_Filename> const& files);
  static M_DiagnosticRanges getDiagnostics(U_Filename const& file);
};

class M_SyntaxFilenameIndex {
 public:
  static M_FileIndex::const_iterator begin();
  static M_FileIndex::const_iterator end();
  static std::uint32_t keyCount();
  static std::uint32_t diagnosticTotal();

  // Number of groups recorded under the translation unit's main file; 0 when none.
  static std::uint32_t diagnosticCount(U_Filename const& f);
  static std::uint32_t diagnosticCount(M_DiagnosticCollectionData* c, U_Filename const& f);

  // Whether the process-wide syntax index has any file.
  static bool hasAnySyntaxErrors();
  // Whether the file has an entry with at least one recorded group.
  static bool hasSyntaxErrors(U_Filename const& f);
  static bool hasSyntaxErrors(M_DiagnosticCollectionData* c, U_Filename const& f);

  static M_DiagnosticRanges getDiagnostics(std::vector<U_Filename> const& files, M_DiagnosticCollectionData* c);
  static M_DiagnosticRanges getDiagnostics(U_Filename const& file, M_DiagnosticCollectionData* c);
  static M_DiagnosticRanges getDiagnostics(std::vector<U_Filename> const& files);
  static M_DiagnosticRanges getDiagnostics(U_Filename const& file);
  // All syntax errors of all translation units of the process-wide collection, files in key order.
  static M_DiagnosticRanges getDiagnostics();
};

#endif
