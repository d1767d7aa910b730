// Small error files that describe far more work than their size, made with the library's writer: location
// histories shared through back-references and deeply nested message lists.
#ifndef VELK_TESTS_SUPPORT_HOSTILEFILES_H
#define VELK_TESTS_SUPPORT_HOSTILEFILES_H

#include <string>

namespace velktest {

// Writes an error file of `levels` diagnostics in /h/shared.c. The location of diagnostic k is included from,
// instantiated from, expanded (macro M) from and called from the location of diagnostic k - 1, so its history,
// unfolded as a tree, has about 4^k entries, while the file stores each location once (about 70 bytes a level).
void writeSharedHistoryFile(std::string const& path, int levels);

// Writes an error file of one diagnostic whose single parameter is a message list holding one diagnostic with
// such a parameter, and so on, `depth` levels deep (about 25 bytes a level).
void writeDeepMessageListFile(std::string const& path, int depth);

}  // namespace velktest

#endif
