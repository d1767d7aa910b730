"""Checks the names a shared library exports: every dynamic symbol's outermost name carries one of the library's
prefixes or is one of the unprefixed names of its documented interface. A helper exported under a global
unprefixed name (a hash function, a pool, a table) would clash with a host program's own names.

Usage: exported_names.py LIBRARY    (exit status 1 and a list when a name is not allowed)
"""
import re
import subprocess
import sys

PREFIXES = ("U_", "QL_", "QT_", "R_", "M_", "C_", "VELK", "cfg")
# Names of the library's interface that carry no prefix: the hash functions, the string orders of the interned
# strings, the argument loop's functions, the product table and the analyser-configuration variables.
INTERFACE = set("""
    MurmurHash2 MurmurHash2A MurmurHashNeutral2 MurmurHashAligned2 MurmurHash64A MurmurHash64B
    SimpleStringCompare FilenameStringCompare LevelStringDomain
    processArguments matchArg expectArg validateProduct productIndex productTable
    RUV_BASE RUV_PRODUCT DUVER_BASE DUVER_PRODUCT parserOutputFormat getDiagnosticCollectionData readConfiguration
    ruv1Config duverConfig zodConfig zofConfig zojConfig legalCharConstants printfSpecs scanfSpecs scopeHashSize
    triggerLines basicPortPercent developmentScaling highCycPercent lowCycPercent highCyclomatic veryHighCyclomatic
    extremelyHighCyclomatic highPaths veryHighPaths extremelyHighPaths highbathtub lowbathtub maxBackJumps
    maxBetweenComments maxCommentDensity minCommentDensity ratCommentDensity maxKnotDensity medKnotDensity
    minKnotDensity maxLength minLength maxLinesPerFunction maxOutlier minOutlier maxOverscoping maxPortPerDay
    minPortPerDay
""".split())


def outermost_name(symbol):
    """The outermost name of a symbol (its namespace, class or own name); None for what names nothing of the
    library's own: run-time symbols, operators, type information of function types, compiler-made entities."""
    if not symbol.startswith("_Z"):
        return None if symbol.startswith("_") else symbol
    s = symbol[2:]
    s = re.sub(r"^(TV|TI|TS|TT|TC|GV|GR\d*_?|TH|TW)", "", s)  # vtable, type info, guard and TLS wrappers
    s = re.sub(r"^(Th|Tv)n?\d+_(n?\d+_)?", "", s)  # thunks
    while s.startswith("Z"):  # a local entity: the function it is in
        s = s[1:]
    s = re.sub(r"^L", "", s)
    if s.startswith("N"):
        s = re.sub(r"^[rVKRO]+", "", s[1:])
    if s.startswith("St") or s.startswith("S"):
        return "std"
    number = re.match(r"\d+", s)
    if not number:
        return None  # an operator at namespace scope, a function type, a substitution
    return s[number.end():number.end() + int(number.group())]


def main():
    output = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", sys.argv[1]], check=True,
                            capture_output=True, text=True).stdout
    bad = set()
    for line in output.splitlines():
        symbol = line.split()[0].split("@")[0]
        name = outermost_name(symbol)
        if name is None or name in INTERFACE or name.startswith(PREFIXES) or name in ("std", "__gnu_cxx"):
            continue
        if re.match(r"Q[A-Z]", name):  # Qt's inline functions, emitted where the library uses them
            continue
        bad.add(f"{name}  ({symbol})")
    if bad:
        print("exported under names without the library's prefix:\n  " + "\n  ".join(sorted(bad)))
        return 1
    print(f"{sys.argv[1]}: every exported name is prefixed or part of the interface")
    return 0


if __name__ == "__main__":
    sys.exit(main())
