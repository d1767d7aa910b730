/*
 * Implements the static query facades over a diagnostic collection's two file-keyed indices, the
 * source-file index and the syntax index, as thin forwarders to four shared helpers. Overloads
 * without a collection fetch the process-wide one through global() and mostly delegate to the
 * pointer-taking overloads. The syntax facade's begin, end, keyCount and diagnosticTotal read the
 * global index directly instead. Every count is the size of a file's mapped value, narrowed to 32
 * bits.
 */
#include "collection/M_SourceFilenameIndex.h"

namespace {

// find is used rather than operator[], so asking about an unknown file adds no entry and gives 0.
// For example, a file recorded with three groups gives 3, and an unrecorded file gives 0.
std::uint32_t countUnder(M_FileIndex const& index, U_Filename const& f) {
  auto it = index.find(f);
  return it == index.end() ? 0 : static_cast<std::uint32_t>(it->second.size());
}

// Adds up the size of every file's mapped value; an empty index gives 0.
std::uint32_t total(M_FileIndex const& index) {
  std::uint32_t sum = 0;
  for (auto const& entry : index) sum += static_cast<std::uint32_t>(entry.second.size());
  return sum;
}

// Hands the file list to M_DiagnosticIndex::equal_range to fill a freshly made result, so each
// call starts from an empty one.
M_DiagnosticRanges rangesOf(M_FileIndex const& index, std::vector<U_Filename> const& files) {
  M_DiagnosticRanges result;
  M_DiagnosticIndex::equal_range(index, files, result);
  return result;
}

// Every collection-less overload goes through here. The pointer-taking overloads dereference c
// straight away, so their callers must pass a non-null collection.
M_DiagnosticCollectionData* global() { return getDiagnosticCollectionData(); }

}  // namespace

M_FileIndex::const_iterator M_SourceFilenameIndex::begin() { return begin(global()); }
M_FileIndex::const_iterator M_SourceFilenameIndex::end() { return end(global()); }
M_FileIndex::const_iterator M_SourceFilenameIndex::begin(M_DiagnosticCollectionData* c) {
  return c->sourceFileIndex().begin();
}
M_FileIndex::const_iterator M_SourceFilenameIndex::end(M_DiagnosticCollectionData* c) {
  return c->sourceFileIndex().end();
}
std::uint32_t M_SourceFilenameIndex::keyCount() {
  return static_cast<std::uint32_t>(global()->sourceFileIndex().size());
}
std::uint32_t M_SourceFilenameIndex::diagnosticTotal() { return diagnosticTotal(global()); }
std::uint32_t M_SourceFilenameIndex::diagnosticTotal(M_DiagnosticCollectionData* c) {
  return total(c->sourceFileIndex());
}
std::uint32_t M_SourceFilenameIndex::diagnosticCount(U_Filename const& f) { return diagnosticCount(global(), f); }
std::uint32_t M_SourceFilenameIndex::diagnosticCount(M_DiagnosticCollectionData* c, U_Filename const& f) {
  return countUnder(c->sourceFileIndex(), f);
}
M_DiagnosticRanges M_SourceFilenameIndex::getDiagnostics(std::vector<U_Filename> const& files,
                                                         M_DiagnosticCollectionData* c) {
  return rangesOf(c->sourceFileIndex(), files);
}
M_DiagnosticRanges M_SourceFilenameIndex::getDiagnostics(U_Filename const& file, M_DiagnosticCollectionData* c) {
  // A single file is wrapped in a one-element vector so that both overload shapes share rangesOf.
  return rangesOf(c->sourceFileIndex(), std::vector<U_Filename>(1, file));
}
M_DiagnosticRanges M_SourceFilenameIndex::getDiagnostics(std::vector<U_Filename> const& files) {
  return getDiagnostics(files, global());
}
M_DiagnosticRanges M_SourceFilenameIndex::getDiagnostics(U_Filename const& file) {
  return getDiagnostics(file, global());
}

M_FileIndex::const_iterator M_SyntaxFilenameIndex::begin() { return global()->syntaxFileIndex().begin(); }
M_FileIndex::const_iterator M_SyntaxFilenameIndex::end() { return global()->syntaxFileIndex().end(); }
std::uint32_t M_SyntaxFilenameIndex::keyCount() {
  return static_cast<std::uint32_t>(global()->syntaxFileIndex().size());
}
std::uint32_t M_SyntaxFilenameIndex::diagnosticTotal() { return total(global()->syntaxFileIndex()); }
std::uint32_t M_SyntaxFilenameIndex::diagnosticCount(U_Filename const& f) { return diagnosticCount(global(), f); }
std::uint32_t M_SyntaxFilenameIndex::diagnosticCount(M_DiagnosticCollectionData* c, U_Filename const& f) {
  return countUnder(c->syntaxFileIndex(), f);
}
// Tests only whether the map is empty. A key whose mapped value is empty still makes this true,
// while hasSyntaxErrors for that same file gives false.
bool M_SyntaxFilenameIndex::hasAnySyntaxErrors() { return !global()->syntaxFileIndex().empty(); }
bool M_SyntaxFilenameIndex::hasSyntaxErrors(U_Filename const& f) { return hasSyntaxErrors(global(), f); }
bool M_SyntaxFilenameIndex::hasSyntaxErrors(M_DiagnosticCollectionData* c, U_Filename const& f) {
  return countUnder(c->syntaxFileIndex(), f) != 0;
}
M_DiagnosticRanges M_SyntaxFilenameIndex::getDiagnostics(std::vector<U_Filename> const& files,
                                                         M_DiagnosticCollectionData* c) {
  return rangesOf(c->syntaxFileIndex(), files);
}
M_DiagnosticRanges M_SyntaxFilenameIndex::getDiagnostics(U_Filename const& file, M_DiagnosticCollectionData* c) {
  return rangesOf(c->syntaxFileIndex(), std::vector<U_Filename>(1, file));
}
M_DiagnosticRanges M_SyntaxFilenameIndex::getDiagnostics(std::vector<U_Filename> const& files) {
  return getDiagnostics(files, global());
}
M_DiagnosticRanges M_SyntaxFilenameIndex::getDiagnostics(U_Filename const& file) {
  return getDiagnostics(file, global());
}
// Collects every key in the map's iteration order and queries them all at once, so the ranges
// follow that order. An empty index gives an empty file list.
M_DiagnosticRanges M_SyntaxFilenameIndex::getDiagnostics() {
  std::vector<U_Filename> files;
  for (auto const& entry : global()->syntaxFileIndex()) files.push_back(entry.first);
  return getDiagnostics(files, global());
}
