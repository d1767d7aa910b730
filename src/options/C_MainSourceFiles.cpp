// Main-source-file registry and the quiet-option suppression test with its cache.
#include "options/C_MainSourceFiles.h"

#include <cstdint>
#include <set>

#include "options/C_CmdArgs.h"
#include "options/C_Options.h"
#include "options/C_ProductConfigs.h"
#include "text/QL_FileStat.h"
#include "text/U_FileStat.h"
#include "util/U_StringUtil.h"

namespace {

// The set is a function-local static, built on first use and shared by every caller in the
// process; ordering by U_Filename makes a second registration of the same file a no-op.
std::set<U_Filename>& registry() {
  static std::set<U_Filename> files;
  return files;
}

// The implicit header of the product of `args`, found once (on every call while the debug option holds
// "always-first", like the header locations themselves); unset while it cannot be located (no valid product or the
// binary-directory variable unset), in which case it is looked for again on the next call.
U_Filename implicitHeader(C_CmdArgs const& args) {
  // The header is cached across calls and across argument sets, so once found it is returned even
  // for later calls with other arguments, unless "always-first" is set.
  static U_Filename header;
  // Without a valid product or with the binary-directory variable unset, whatever was cached
  // earlier is returned, which is unset if no lookup has succeeded yet.
  if (!args.getProd().isValid() || !U_SystemEnvStrings(C_ProductConfigs::getBinEnvVariable(args.getProd())))
    return header;
  if (C_hasDebug(args.getOptions(), "always-first"))
    return C_ProductConfigs::getImplicitFile(args, ImplicitFileLine1).getFilename();
  if (!header.isSet()) header = C_ProductConfigs::getImplicitFile(args, ImplicitFileLine1).getFilename();
  return header;
}

// Whether the global argument set exists; without it nothing is a main source file or suppressed.
bool hasGlobalArgs() { return C_CmdArgs::getGlobalPtr().isSet(); }

constexpr std::size_t kCacheSlots = 511;

// A direct-mapped cache: each file has exactly one slot, and a second file that maps to the same
// slot overwrites the first one's answer.
struct SuppressionCache {
  struct Slot {
    U_Filename file;
    bool suppressed = false;
  };
  Slot slots[kCacheSlots];
  // Set on the first suppression query, so a debug option changed later has no effect on bypass
  // until the cache is reset.
  bool checkedAlwaysFirst = false;
  bool bypass = false;
};

SuppressionCache& suppressionCache() {
  static SuppressionCache cache;
  return cache;
}

bool quietSuppresses(C_CmdArgs& args, U_Filename const& file) {
  QL_String path = QL_String::createUTF8(file.getAbsPath().str());
  for (QL_Filename const& entry : C_getArgQuiet(args.getOptions())) {
    U_String prefix = entry.getAbsPath().getUTF8();
    // The absolute path loses a directory spelling such as a trailing '/', so it is added back
    // when the written form names a directory; then "src/" matches "src/a.c" but not "srcx/a.c".
    if (!U_FileStat::isDirectoryStr(prefix) && U_FileStat::isDirectoryStr(entry.getRelPath().getUTF8())) prefix += '/';
    if (QL_FileStat::beginsWith(QL_String::createUTF8(prefix), path)) return true;
  }
  return false;
}

}  // namespace

void C_addMainSourceFile(U_Filename const& file) { registry().insert(file); }

void C_clearMainSourceFileCache() { registry().clear(); }

bool C_isMainSourceFile(C_CmdArgs const& args, U_Filename const& file) {
  if (!file.isSet()) return false;
  U_Filename header = implicitHeader(args);
  // The header is compared before the registry is consulted, so the header is not a main source
  // file even when it has been registered.
  if (header.isSet() && header == file) return false;
  return registry().count(file) != 0;
}

bool C_isMainSourceFile(C_CmdArgs const& args, U_Location const& location) {
  return location.hasData() && C_isMainSourceFile(args, location.getFilename());
}

bool C_isMainSourceFile(U_Filename const& file) {
  // Without a global argument set there is no product and hence no header to exclude, so only the
  // registry is consulted.
  if (!hasGlobalArgs()) return file.isSet() && registry().count(file) != 0;
  return C_isMainSourceFile(C_CmdArgs::getGlobal(), file);
}

bool C_isMainSourceFile(U_Location const& location) {
  return location.hasData() && C_isMainSourceFile(location.getFilename());
}

bool C_isSuppressedFile(C_CmdArgs& args, U_Filename const& file) {
  if (!file.isSet() || !args.getProd().isValid()) return false;
  SuppressionCache& cache = suppressionCache();
  if (!cache.checkedAlwaysFirst) {
    cache.checkedAlwaysFirst = true;
    cache.bypass = C_hasDebug(args.getOptions(), "always-first");
  }
  // The handle's address, shifted right by 2, picks the slot modulo 511: a handle at 0x1000 gives
  // 1024 % 511 = slot 2.
  SuppressionCache::Slot& slot = cache.slots[(reinterpret_cast<std::uintptr_t>(file.getHandle()) >> 2) % kCacheSlots];
  // A hit requires the stored file to equal the asked one; a different file in that slot is
  // computed afresh and then takes the slot over.
  if (!cache.bypass && slot.file.isSet() && slot.file == file) return slot.suppressed;
  // A main source file is never suppressed, whatever the quiet entries say.
  bool suppressed = !C_isMainSourceFile(args, file) && quietSuppresses(args, file);
  slot.file = file;
  slot.suppressed = suppressed;
  return suppressed;
}

bool C_isSuppressedFile(C_CmdArgs& args, QL_Filename const& file) {
  return C_isSuppressedFile(args, static_cast<U_Filename const&>(file));
}

bool C_isSuppressedFile(C_CmdArgs& args, U_Location const& location) {
  return location.hasData() && C_isSuppressedFile(args, location.getFilename());
}

bool C_isSuppressedFile(U_Filename const& file) {
  return hasGlobalArgs() && C_isSuppressedFile(C_CmdArgs::getGlobal(), file);
}

bool C_isSuppressedFile(QL_Filename const& file) { return C_isSuppressedFile(static_cast<U_Filename const&>(file)); }

bool C_isSuppressedFile(U_Location const& location) {
  return location.hasData() && C_isSuppressedFile(location.getFilename());
}

// Assigning a fresh cache clears every slot and both flags, so the next query reads "always-first"
// again.
void C_resetSuppressedFileCache() { suppressionCache() = SuppressionCache(); }
