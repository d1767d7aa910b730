// Receivers of the non-option words of argument processing (the words that do not begin with '-').
//
// C_CmdArgs::process hands every such word, unchanged, to its orphan handler; C_OrphanStringHandler collects
// them in reading order (configuration file, command line, via files as they are read).
#ifndef VELK_OPTIONS_C_ORPHANHANDLER_H
#define VELK_OPTIONS_C_ORPHANHANDLER_H

#include <cstddef>
#include <vector>

#include "util/U_String.h"

class C_CmdArgs;

// Receives the words of argument processing that are no options.
class C_OrphanHandler {
 public:
  virtual ~C_OrphanHandler();
  // Takes one word (a source file, usually) as processing meets it.
  virtual void handleArg(C_CmdArgs& cmdArgs, U_String const& word) = 0;
  // Whether no word was handled.
  virtual bool empty() const = 0;
};

class C_OrphanStringHandler : public C_OrphanHandler {
 public:
  typedef std::vector<U_String> Words;  // the words in reading order

  void handleArg(C_CmdArgs& cmdArgs, U_String const& word) override;  // appends word
  bool empty() const override;

  std::size_t size() const { return m_words.size(); }                // the number of words
  Words::const_iterator begin() const { return m_words.begin(); }  // the first word
  Words::const_iterator end() const { return m_words.end(); }      // past the last word

 private:
  Words m_words;
};

#endif  // VELK_OPTIONS_C_ORPHANHANDLER_H
