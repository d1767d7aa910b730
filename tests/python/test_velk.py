"""The Python module velk on the example project: records and sub-records, counts, suppression state, message
texts, the errors it raises, that its values outlive the library's state, names and texts of any bytes, Results used
from several threads, and the README's dashboard script."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import threading

import pytest

import velk

SOURCE_DIR = os.environ["VELK_SOURCE_DIR"]
OUT = os.environ["VELK_EXAMPLE_OUT"]
GENERATOR = os.environ["VELK_EXAMPLE_GENERATOR"]
PROJECT = os.path.join(SOURCE_DIR, "examples", "project")
CONFIG = os.path.join(SOURCE_DIR, "examples", "config")
SOURCES = ["src/main.cpp", "src/shapes.cpp", "src/legacy.c"]


@pytest.fixture
def project(monkeypatch):
    """The working directory and binary directory of the example, and a Results with its three files loaded."""
    monkeypatch.chdir(PROJECT)
    monkeypatch.setenv("ZOCPPBIN", CONFIG)
    results = velk.Results()
    for source in SOURCES:
        results.add(source, OUT)
    results.aggregate()
    return results


def by_position(diagnostics, line, column):
    [found] = [d for d in diagnostics if (d.line, d.column) == (line, column)]
    return found


def test_files_counts_and_suppression_state(project):
    main = os.path.join(PROJECT, "src/main.cpp")
    # Sorted by path, whatever order the library keeps them in.
    assert [os.path.relpath(f, PROJECT) for f in project.files()] == [
        "include/config.h", "include/geometry.h", "src/legacy.c", "src/main.cpp", "src/shapes.cpp"]
    assert project.files(raw=True) == [os.fsencode(f) for f in project.files()]
    assert project.diagnostic_total() == 13
    assert (project.diagnostic_count(main), project.active_count(main)) == (6, 3)
    legacy = os.path.join(PROJECT, "src/legacy.c")
    assert (project.error_diagnostic_count(legacy), project.has_error_diagnostics(legacy)) == (1, True)
    assert project.has_error_diagnostics(main) is False

    diagnostics = project.diagnostics(main)
    # (line, column, message, flags, active, by comment, by baseline, pragma hidden)
    cases = [
        (12, 7, 2012, 0, True, False, False, False),
        (28, 7, 2012, velk.SUPPRESSED_BY_COMMENT, False, True, False, False),
        (31, 17, 6014, velk.SUPPRESSED_BY_BASELINE, False, False, True, False),
        (34, 14, 3020, velk.PRAGMA_HIDDEN, False, False, False, True),
    ]
    for line, column, number, flags, active, comment, baseline, pragma in cases:
        d = by_position(diagnostics, line, column)
        assert (d.message_number, d.flags, d.active) == (number, flags, active), d
        assert (d.suppressed_by_comment, d.suppressed_by_baseline, d.pragma_hidden, d.macro_hidden) == (
            comment, baseline, pragma, False), d
        assert d.language == velk.Language.LANGUAGE_0 and d.file == main


def test_parameters_and_sub_records(project):
    d = by_position(project.diagnostics(os.path.join(PROJECT, "src/main.cpp")), 25, 4)
    assert (d.message_number, d.parameters) == (5001, ["counter", "<subdiags>"])
    assert [(s.line, s.column, s.message_number, s.parameters) for s in d.sub_diagnostics] == [
        (21, 8, 1588, []), (23, 5, 1587, ["counter"])]
    # The call chain of a header diagnostic nests: each level is its own record with its own sub-records.
    shapes = by_position(project.diagnostics(os.path.join(PROJECT, "src/shapes.cpp")), 5, 23)
    [call] = shapes.sub_diagnostics
    assert (call.line, call.message_number, [s.line for s in call.sub_diagnostics]) == (9, 1570, [17])


def test_translation_unit_queries_and_languages(project):
    # The translation-unit queries look the source file up as given: the records name it by its absolute path.
    [syntax] = project.error_diagnostics(os.path.join(PROJECT, "src/legacy.c"), OUT)
    assert (syntax.message_number, syntax.parameters) == (1001, [";", "}"])
    cli = project.cli_diagnostics(os.path.join(PROJECT, "src/main.cpp"), OUT, velk.Language.LANGUAGE_1)
    assert len(cli) > 0
    assert all(d.language == velk.Language.LANGUAGE_1 for d in cli)
    assert 2012 in [d.message_number for d in cli]


def test_errors_are_exceptions_with_the_library_text(project, monkeypatch, tmp_path):
    cases = [
        (lambda: project.add("missing.c", OUT), velk.ErrorFileError, f"no usable error file for missing.c in {OUT}"),
        (lambda: project.error_diagnostics("missing.c", OUT), velk.ErrorFileError,
         f"no usable error file for missing.c in {OUT}"),
        (lambda: project.cli_diagnostics("missing.c", str(tmp_path)), velk.ErrorFileError,
         f"no usable error file for missing.c in {tmp_path}"),
        (lambda: velk.MessageCatalog(str(tmp_path / "none.msg")), velk.MessageFileError,
         f"cannot read message file '{tmp_path / 'none.msg'}': missing"),
    ]
    for call, kind, text in cases:
        with pytest.raises(kind) as raised:
            call()
        assert str(raised.value) == text
        assert isinstance(raised.value, velk.Error) and isinstance(raised.value, RuntimeError)
    monkeypatch.delenv("ZOCPPBIN")
    with pytest.raises(velk.MessageFileError, match="^ERROR: ZOCPPBIN environment variable not found$"):
        velk.MessageCatalog()
    # A failed add leaves what was loaded.
    assert project.diagnostic_total() == 13


def test_message_texts(project, tmp_path):
    catalog = velk.MessageCatalog()
    assert catalog.file_name == os.path.join(CONFIG, "duver.msg") and len(catalog) > 0
    d = by_position(project.diagnostics(os.path.join(PROJECT, "src/main.cpp")), 12, 7)
    assert (catalog.text(d), catalog.level(d), catalog.level_name(d)) == (
        "Local variable 'scratch' is never used.", 4, "warning")
    info = catalog.lookup(1001)
    assert (info.text, info.extra_text, info.level_name, info.level_description, info.level, info.known) == (
        "Syntax error: '%1' expected before '%2'.", "The rest of the translation unit was not analysed.", "fatal",
        "Fatal errors", 9, True)
    assert (catalog.lookup(99999).text, catalog.lookup(99999).known) == ("Unknown error", False)

    own = tmp_path / "own.msg"
    own.write_text("#define note 2 Notes\n2012 note Unused: %1\n")
    mine = velk.MessageCatalog(str(own))
    assert (mine.text(d), mine.level(d), len(mine)) == ("Unused: scratch", 2, 1)
    assert catalog.text(d) == "Local variable 'scratch' is never used."  # each catalog keeps its own copy

    assert velk.format_message_text("%2 before %1", ["a", "b"]) == "b before a"
    assert velk.format_message_text("plain", ["a", "<subdiags>", "b"]) == "plain [a, b]"
    assert velk.has_placeholders("100%% of %1") and not velk.has_placeholders("100%%")


def test_values_outlive_the_library_state(project):
    diagnostics = project.diagnostics(os.path.join(PROJECT, "src/main.cpp"))
    project.remove("src/main.cpp")
    project.reset_all_containers()
    velk.Results().diagnostic_total()  # another session takes the library over
    assert project.diagnostic_total() == 0 and project.files() == []
    d = by_position(diagnostics, 25, 4)
    assert [s.parameters for s in d.sub_diagnostics] == [[], ["counter"]]
    assert "main.cpp:25:4 message 5001" in repr(d)


def test_dashboard_script_as_in_the_readme(project):
    script = os.path.join(SOURCE_DIR, "python", "examples", "dashboard.py")
    with open(os.path.join(SOURCE_DIR, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    block = re.search(r"<!-- dashboard.py -->\n```python\n(.*?)```", text, re.S)
    assert block, "the README shows python/examples/dashboard.py after <!-- dashboard.py -->"
    with open(script, encoding="utf-8") as f:
        assert block.group(1) == f.read()

    run = subprocess.run([sys.executable, script, OUT] + SOURCES, capture_output=True, text=True, check=True)
    shown = re.search(r"<!-- dashboard output -->\n```\n(.*?)```", text, re.S)
    assert shown and run.stdout == shown.group(1)
    assert run.stdout.splitlines()[3] == (
        "src/main.cpp: 3 active, 2 suppressed, 1 hidden; "
        "worst: error 5001: Pointer 'counter' may be null when it is dereferenced.")


@pytest.fixture
def odd_bytes(tmp_path):
    """The example's error files written for a project whose folder name is not UTF-8, into an output folder whose name
    is not UTF-8 either; main.cpp's under the source name b"caf\\xe9.c", with its parameter "scratch" made
    b"s\\xe2\\x82xy\\xffz" (a cut sequence and a byte that never starts one; as long, so the file stays well formed)."""
    root = os.fsencode(tmp_path) + b"/proj\xe9ct"
    out = os.fsencode(tmp_path) + b"/out\xff"
    written = tmp_path / "written"
    os.mkdir(root)
    os.mkdir(out)
    written.mkdir()
    # The generator carries its own sanitizer runtime (in a sanitizer build): not the one preloaded for Python.
    env = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run([GENERATOR, root, written], check=True, env=env)
    data = (written / "main.cpp.err").read_bytes()
    assert data.count(b"scratch") == 1
    with open(out + b"/caf\xe9.c.err", "wb") as f:
        f.write(data.replace(b"scratch", b"s\xe2\x82xy\xffz"))
    shutil.copy(written / "legacy.c.err", os.fsdecode(out + b"/legacy.c.err"))
    return root, out


def test_names_and_texts_of_any_bytes(odd_bytes, monkeypatch):
    root, out = odd_bytes
    monkeypatch.setenv("ZOCPPBIN", CONFIG)
    results = velk.Results()
    # Paths as bytes, as os.PathLike (a str that os.fsdecode made), as str: all reach the file system as the same bytes.
    results.add(b"caf\xe9.c", out)
    results.add(pathlib.PurePosixPath("legacy.c"), pathlib.Path(os.fsdecode(out)))
    results.aggregate()

    # Texts and names come back as str with each byte that is not UTF-8 replaced by U+FFFD (one per byte, as in
    # zox's reports), or as the bytes themselves.
    shown = root.decode("utf-8", "replace")
    assert results.files() == [shown + p for p in ["/include/config.h", "/include/geometry.h", "/src/legacy.c",
                                                   "/src/main.cpp"]]
    assert results.files(raw=True) == [root + p for p in [b"/include/config.h", b"/include/geometry.h",
                                                         b"/src/legacy.c", b"/src/main.cpp"]]
    main = root + b"/src/main.cpp"
    assert results.diagnostic_count(main) == 6 and results.active_count(os.fsdecode(main)) == 3
    d = by_position(results.diagnostics(main), 12, 7)
    assert (d.file, d.file_bytes) == (shown + "/src/main.cpp", main)
    assert (d.parameters, d.parameters_bytes) == (["s\ufffd\ufffdxy\ufffdz"], [b"s\xe2\x82xy\xffz"])
    assert repr(d).startswith("<velk.Diagnostic " + shown + "/src/main.cpp:12:7 ")
    assert velk.MessageCatalog().text(d) == "Local variable 's\ufffd\ufffdxy\ufffdz' is never used."
    assert velk.format_message_text("%1 and %2", ["caf\xe9", b"caf\xe9"]) == "caf\xe9 and caf\ufffd"
    [syntax] = results.error_diagnostics(root + b"/src/legacy.c", out)
    assert syntax.file_bytes == root + b"/src/legacy.c"

    # A failure names the path under the same rule.
    with pytest.raises(velk.ErrorFileError) as raised:
        results.add(b"gone\xe9.c", out)
    assert str(raised.value) == "no usable error file for gone\ufffd.c in " + out.decode("utf-8", "replace")


def test_a_nul_in_a_path_is_an_error(odd_bytes):
    root, out = odd_bytes
    shutil.copy(os.fsdecode(out + b"/legacy.c.err"), os.fsdecode(out + b"/a.err"))  # what "a\0b.c" would have read
    results = velk.Results()
    calls = [
        lambda: results.add("a\0b.c", out),
        lambda: results.add(b"a\0b.c", out),
        lambda: results.add("legacy.c", os.fsdecode(out) + "\0"),
        lambda: results.remove("a\0b.c"),
        lambda: results.diagnostics("a\0b.c"),
        lambda: results.diagnostic_count(b"a\0"),
        lambda: results.error_diagnostics("a\0b.c", out),
        lambda: velk.MessageCatalog("duver\0.msg"),
    ]
    for call in calls:
        with pytest.raises(ValueError, match="null"):
            call()
    with pytest.raises(TypeError):
        results.add(42, out)
    results.aggregate()
    assert results.diagnostic_total() == 0


# Two threads, each with a Results of its own over different error files, again and again while Python switches
# threads as often as it can: every answer is the one a Results alone gives.
def test_results_in_threads_keep_their_own_sessions(monkeypatch):
    monkeypatch.chdir(PROJECT)
    plans = [SOURCES, ["src/legacy.c"], ["src/shapes.cpp", "src/main.cpp"]]

    def answers(sources):
        results = velk.Results()
        for source in sources:
            results.add(source, OUT)
        results.aggregate()
        files = results.files()
        return (results.diagnostic_total(), files,
                [[(d.line, d.column, d.message_number, d.flags) for d in results.diagnostics(f)] for f in files],
                [results.active_count(f) for f in files])

    expected = [answers(plan) for plan in plans]
    assert len({repr(e) for e in expected}) == len(plans)
    failures = []

    def work(index, rounds):
        for _ in range(rounds):
            got = answers(plans[index])
            if got != expected[index]:
                failures.append((index, got[0]))

    switch = sys.getswitchinterval()
    sys.setswitchinterval(1e-6)
    try:
        threads = [threading.Thread(target=work, args=(i, 60)) for i in range(len(plans))]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        sys.setswitchinterval(switch)
    assert failures == []


def test_a_session_that_cannot_be_loaded_again_says_so(odd_bytes):
    root, out = odd_bytes
    first = velk.Results()
    first.add("legacy.c", out)
    first.add(b"caf\xe9.c", out)
    first.aggregate()
    other = velk.Results()
    other.add("legacy.c", out)
    other.aggregate()
    os.remove(out + b"/caf\xe9.c.err")
    # The first session is loaded again for its next call, and its error file is gone: an error, not fewer results.
    with pytest.raises(velk.ErrorFileError, match="loaded again"):
        first.diagnostic_total()
    first.remove(b"caf\xe9.c")
    first.aggregate()
    assert first.files() == [root.decode("utf-8", "replace") + "/src/legacy.c"]
