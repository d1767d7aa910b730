// The option value kinds: C_OptionBase and its eleven kinds, and the visitor over them.
//
// Every analyser option is one object of a kind below. The argument loop (C_CmdArgs.h) calls handleArgument on
// the object a word matched, with either the main argument stream (the value, if any, is the next line) or a
// stream holding only the text attached to the option name (hasSuffix true). Every kind except C_OptionBool reads
// its value with expectArg, which strips one leading '=' and throws C_ValueExpectedException when no value can be
// read. handleArgument marks the option as given before reading, so an option whose value was rejected still
// counts as given. resetOption restores the default and clears the given mark. List kinds accumulate across
// occurrences; scalar kinds keep the last value read.
//
// Errors reach the caller as C_InvalidArgValueException (bad boolean suffix, unknown forget target, '=' in an
// undefine value, via file that cannot be opened: C_InvalidViaException) or C_ValueExpectedException.
#ifndef VELK_OPTIONS_C_OPTIONBASE_H
#define VELK_OPTIONS_C_OPTIONBASE_H

#include <deque>
#include <iosfwd>
#include <vector>

#include "text/QL_Filename.h"
#include "text/QL_String.h"
#include "util/U_StrongType.h"
#include "util/U_String.h"

class C_CmdArgs;
class C_OptionBaseVisitor;

// Tag of the flag that tells an option whether its stream holds only the text attached to its name.
struct HAS_SUFFIX;
typedef U_StrongType<bool, HAS_SUFFIX> C_HasSuffix;

class C_OptionBase {
 public:
  explicit C_OptionBase(U_String const& name);
  C_OptionBase(C_OptionBase const& other);
  virtual ~C_OptionBase();

  // The value as shown in the settings listing.
  virtual U_String getValueRepresentation() const = 0;
  // Calls the visitor operation for this object's kind; the base does nothing.
  virtual void navigate(C_OptionBaseVisitor& visitor) const;

  // Marks the option as given, then reads its value from `stream` (see the kinds).
  void handleArgument(std::istream& stream, C_HasSuffix const& hasSuffix);
  // Restores the default and marks the option as not given.
  void resetOption();

  // The option's own name (not the spelling the user typed); used in messages and listings.
  U_String const& getName() const { return m_name; }
  bool isSet() const { return m_isSet; }
  void swap(C_OptionBase& other);

 protected:
  C_OptionBase& operator=(C_OptionBase const& other);

  virtual void doResetOption();
  virtual void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) = 0;

 private:
  U_String m_name;
  bool m_isSet;
};

// On/off switch. Without a suffix the word switches it on and reads nothing; with a suffix the first
// non-blank character decides: '+' on, '-' off, anything else is rejected. Prints "+ (on)" or "- (off)".
class C_OptionBool : public C_OptionBase {
 public:
  C_OptionBool(U_String const& name, bool defaultValue);

  operator bool() const { return m_value; }
  // Sets the value only; the given mark is unchanged.
  C_OptionBool& operator=(bool value);
  // Sets the default, and the value too while the option has not been given.
  void resetDefault(bool defaultValue);

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  bool m_value;
  bool m_defaultValue;
};

// Signed decimal number. The text is read after leading blanks up to the first character that cannot continue
// the number; a text that does not begin with a number gives 0 without a message, and a number beyond the int
// range is clamped to it.
class C_OptionInt : public C_OptionBase {
 public:
  C_OptionInt(U_String const& name, int defaultValue);

  operator int() const { return m_value; }

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  int m_value;
  int m_defaultValue;
};

// Numbers given as number-range lists ("1,3-5"), accumulated. Prints runs of consecutive values as "lo-hi",
// separated by one space ("1-3 7 9-10").
class C_OptionIntList : public C_OptionBase {
 public:
  explicit C_OptionIntList(U_String const& name);

  operator std::vector<int> const&() const { return m_values; }
  std::vector<int>::const_iterator begin() const { return m_values.begin(); }
  std::vector<int>::const_iterator end() const { return m_values.end(); }
  bool empty() const { return m_values.empty(); }
  std::size_t size() const { return m_values.size(); }
  // Replaces the values.
  void Set(std::vector<int> const& values);

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  std::vector<int> m_values;
};

// Text; each occurrence replaces the value.
class C_OptionString : public C_OptionBase {
 public:
  explicit C_OptionString(U_String const& name);
  C_OptionString(U_String const& name, U_String const& defaultValue);

  U_String const& str() const { return m_value; }
  // The value's text when not empty; else "" when the option was given, else null. An option never given and
  // one given with an empty value can so be told apart.
  char const* c_str() const;

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  U_String m_value;
  U_String m_defaultValue;
};

// Texts, accumulated in reading order. Prints every value followed by ", " (the last one too).
class C_OptionStringList : public C_OptionBase {
 public:
  typedef std::deque<U_String> Values;

  explicit C_OptionStringList(U_String const& name);

  operator Values const&() const { return m_values; }
  Values::const_iterator begin() const { return m_values.begin(); }
  Values::const_iterator end() const { return m_values.end(); }
  bool empty() const { return m_values.empty(); }
  std::size_t size() const { return m_values.size(); }
  C_OptionStringList& operator=(Values const& values);
  void swap(Values& values) { m_values.swap(values); }

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

  // The stored values, for the kinds built on the list.
  Values& values() { return m_values; }

 private:
  Values m_values;
};

// One file name, normalised when read. Prints the name in the locale's 8-bit encoding.
class C_OptionFilename : public C_OptionBase {
 public:
  explicit C_OptionFilename(U_String const& name);
  // `defaultValue` is in the system encoding.
  C_OptionFilename(U_String const& name, U_String const& defaultValue);

  QL_String const& str() const { return m_value; }

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  QL_String m_value;
  QL_String m_defaultValue;
};

// File identities, accumulated. Prints the paths as given, in the locale's 8-bit encoding, joined by ", ".
class C_OptionFilenameList : public C_OptionBase {
 public:
  typedef std::vector<QL_Filename> Files;

  explicit C_OptionFilenameList(U_String const& name);

  operator Files const&() const { return m_files; }
  Files::const_iterator begin() const { return m_files.begin(); }
  Files::const_iterator end() const { return m_files.end(); }
  Files::const_reverse_iterator rbegin() const { return m_files.rbegin(); }
  Files::const_reverse_iterator rend() const { return m_files.rend(); }
  bool empty() const { return m_files.empty(); }
  std::size_t size() const { return m_files.size(); }
  void swap(Files& files) { m_files.swap(files); }
  C_OptionFilenameList& operator=(Files const& files);

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doResetOption() override;
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  Files m_files;
};

// Resets the option its value names (longest matching spelling of the product's table, case ignored) to its
// default and marks it as not given. Needs its C_CmdArgs (setCmdArgs); without one no name matches. Prints "".
class C_OptionForget : public C_OptionBase {
 public:
  explicit C_OptionForget(U_String const& name);
  // A copy is bound to no C_CmdArgs.
  C_OptionForget(C_OptionForget const& other);

  void setCmdArgs(C_CmdArgs* cmdArgs) { m_cmdArgs = cmdArgs; }

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  C_CmdArgs* m_cmdArgs;
};

// Removes a macro from the define lists ("d", and "systemdefine" where the product spells it): every entry whose
// text up to the first '=' equals the value exactly. The removed entries are appended to this list. An empty
// value does nothing; a value containing '=' is rejected. Needs its C_CmdArgs (setCmdArgs).
class C_OptionUndef : public C_OptionStringList {
 public:
  explicit C_OptionUndef(U_String const& name);
  // A copy is bound to no C_CmdArgs.
  C_OptionUndef(C_OptionUndef const& other);

  void setCmdArgs(C_CmdArgs* cmdArgs) { m_cmdArgs = cmdArgs; }

  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;

 private:
  C_CmdArgs* m_cmdArgs;
};

// Writes its value to standard output (locale 8-bit encoding, line feed, flushed) when read, and keeps it.
// Prints "".
class C_OptionEcho : public C_OptionStringList {
 public:
  explicit C_OptionEcho(U_String const& name);

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;
};

// Names a via file whose words are read next, before the rest of the source that named it. Prints "".
class C_OptionVia : public C_OptionStringList {
 public:
  // Via files may name further via files up to this depth of open file sources.
  static constexpr int kMaxViaDepth = 64;

  explicit C_OptionVia(U_String const& name);

  // Records `file` (as given, UTF-8) in the list, then pushes its normalised name as a file source on the
  // argument parser behind `stream`, whose buffer must be the argument stream buffer (C_CmdArgStreamBuffer).
  // Throws C_InvalidViaException when the file is missing, unreadable, not a regular file, or `stream` is not an
  // argument stream, and likewise when the file is already being read (a via cycle) or kMaxViaDepth sources are
  // open: such a file is not opened again. For a cycle and for the limit the exception's text has a second line
  // that says so (the cycle as the chain of real paths that leads back to the file).
  void openViaFile(QL_String const& file, std::istream const& stream);

  U_String getValueRepresentation() const override;
  void navigate(C_OptionBaseVisitor& visitor) const override;

 protected:
  void doHandleArgument(std::istream& stream, C_HasSuffix const& hasSuffix) override;
};

// Caller-supplied operations over the kinds; navigate calls the one for the object's own kind.
class C_OptionBaseVisitor {
 public:
  virtual ~C_OptionBaseVisitor();
  // Called by no kind of this library; a visitor may give it a meaning of its own.
  virtual void visit(C_OptionBase const& option);
  virtual void visit(C_OptionBool const& option) = 0;
  virtual void visit(C_OptionEcho const& option) = 0;
  virtual void visit(C_OptionFilename const& option) = 0;
  virtual void visit(C_OptionFilenameList const& option) = 0;
  virtual void visit(C_OptionForget const& option) = 0;
  virtual void visit(C_OptionInt const& option) = 0;
  virtual void visit(C_OptionIntList const& option) = 0;
  virtual void visit(C_OptionString const& option) = 0;
  virtual void visit(C_OptionStringList const& option) = 0;
  virtual void visit(C_OptionUndef const& option) = 0;
  virtual void visit(C_OptionVia const& option) = 0;
};

#endif  // VELK_OPTIONS_C_OPTIONBASE_H
