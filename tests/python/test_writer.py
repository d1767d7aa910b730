"""velk.ErrorFileWriter: files byte for byte equal to the C++ writer's for the same calls (a helper program and the
example generator), read back through velk.Results, the errors it raises, and that a failed or abandoned write
leaves the file named as it was."""
import errno
import os
import re
import subprocess
import sys
import threading

import pytest

import velk

SOURCE_DIR = os.environ["VELK_SOURCE_DIR"]
GENERATOR = os.environ["VELK_EXAMPLE_GENERATOR"]
WRITE_CALLS = os.environ["VELK_WRITE_CALLS"]
PROJECT = os.path.join(SOURCE_DIR, "examples", "project")


def loc(path, line, column, **context):
    """A Location in the project /p, given relative to it (as the helper program's file())."""
    return velk.Location("/p/" + path, line, column, given=path, **context)


def loc_bytes(path, line, column):
    return velk.Location(b"/p/" + path, line, column, given=path)


# The calls of write_calls.cpp, scenario by scenario.
def contexts(w):
    include = loc("src/main.c", 3, 1)
    header = loc("inc/a.h", 10, 5, included_from=include)
    w.diagnostic(100, header)
    w.diagnostic(101, header)
    history = [(loc("src/main.c", 20, 4), "OUTER"), (loc("inc/a.h", 2, 9), "INNER")]
    w.diagnostic(102, loc("inc/b.h", 7, 19, included_from=header, macro_history=history))
    w.diagnostic(103, loc("gen/parse.c", 40, 2).with_hash_line("/p/parse.y", 12, given="parse.y"))
    w.diagnostic(104, loc("inc/t.h", 8, 3).instantiated_from(loc("src/main.c", 30, 7), velk.Entity("f<int>")))
    called = loc("src/main.c", 5, 2).called_from(loc("src/main.c", 9, 3)).called_from(loc("src/main.c", 15, 4))
    w.diagnostic(105, called)
    w.diagnostic(106, loc("src/main.c", 50, 1))
    w.diagnostic(106, loc("src/main.c", 50, 1))
    w.diagnostic(107, loc_bytes(b"caf\xe9\n.c", 1, 1))
    w.diagnostic(108, None)


def parameters(w):
    at = loc("src/main.c", 12, 7)
    run = velk.Entity("run", "app::run")
    inner = velk.Message(1588, loc("src/main.c", 10, 2))
    outer = velk.Message(1574, loc("src/main.c", 11, 2), ["x", [inner]])
    w.diagnostic(200, at, ["plain", b"nul\0and\xff bytes", '<markup & "quotes">', run,
                           velk.Entity("run", "app::run", qualified=True), ["int", b"double"], [],
                           [outer, velk.Message(1587, at)]])
    w.diagnostic(201, at, ["a"], pragma_hidden=True, user_hidden=True)
    w.write(velk.Message(1001, at, hard_error=True), trailer=7)


def records(w):
    tag = loc("src/main.c", 27, 3)
    w.diagnostic(2012, loc("src/main.c", 28, 7), ["unused"])
    w.suppression(velk.SUPPRESSION_COMMENT, tag, "velk-suppress", [2012, (3000, 3099), ("4000", None)],
                  loc("src/main.c", 27, 1), loc("src/main.c", 29, 0))
    w.suppression(velk.SUPPRESSION_BASELINE, tag, "baseline", ["2012"], tag)
    w.session_start(b"\0\xff payload")
    w.suppression(9, tag, b"t\xe4g", [], tag, None)


def appended(w):
    w.diagnostic(3000, loc("src/main.c", 60, 1), ["more"])


# The C++ programs carry their own sanitizer runtime: the one preloaded for the interpreter is not theirs.
PROGRAM_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


def helper_file(scenario, path):
    subprocess.run([WRITE_CALLS, scenario, str(path)], check=True, env=PROGRAM_ENV)
    return path.read_bytes()


@pytest.mark.parametrize("scenario, calls", [("contexts", contexts), ("parameters", parameters),
                                             ("records", records)])
def test_the_same_calls_write_the_same_bytes(scenario, calls, tmp_path):
    expected = helper_file(scenario, tmp_path / "cpp.err")
    with velk.ErrorFileWriter(tmp_path / "py.err") as w:
        calls(w)
    assert (tmp_path / "py.err").read_bytes() == expected

    # Appending: to the file of the other writer, with each writer.
    appended_expected = helper_file("append", tmp_path / "cpp.err")
    with velk.ErrorFileWriter(os.fsencode(tmp_path / "py.err"), append=True) as w:
        appended(w)
    assert (tmp_path / "py.err").read_bytes() == appended_expected


def test_the_example_generators_calls_write_its_files(tmp_path):
    """The example project's three error files, written from Python with the generator's calls."""
    (tmp_path / "cpp").mkdir()
    subprocess.run([GENERATOR, PROJECT, tmp_path / "cpp"], check=True, env=PROGRAM_ENV)
    root = os.path.realpath(PROJECT)

    def at(relative, line, column, included_from=None, **context):
        return velk.Location(os.path.join(root, relative), line, column, given=relative,
                             included_from=included_from, **context)

    def write(source, calls):
        out = tmp_path / "py"
        out.mkdir(exist_ok=True)
        with velk.ErrorFileWriter(velk.error_file_name(source, out)) as w:
            calls(w)

    def main(w):
        geometry = at("src/main.cpp", 3, 1)
        config = at("include/geometry.h", 5, 1, geometry)
        w.diagnostic(2012, at("src/main.cpp", 12, 7), ["scratch"])
        expansion = [(at("src/main.cpp", 13, 10), "SQUARE")]
        w.diagnostic(3010, at("include/config.h", 7, 19, config, macro_history=expansion), ["x", "a + 1 * a + 1"])
        w.diagnostic(4021, at("include/geometry.h", 10, 27, geometry).instantiated_from(
            at("src/main.cpp", 17, 17), velk.Entity("scaledArea<double>")),
                     ["int", "double", velk.Entity("scaledArea<double>")])
        w.diagnostic(3101, at("include/geometry.h", 16, 7, geometry), ["id", "Shape"])
        w.diagnostic(5001, at("src/main.cpp", 25, 4), [
            "counter", [velk.Message(1588, at("src/main.cpp", 21, 8)),
                        velk.Message(1587, at("src/main.cpp", 23, 5), [velk.Entity("counter")])]])
        w.diagnostic(2012, at("src/main.cpp", 28, 7), ["unusedDebug"])
        w.suppression(velk.SUPPRESSION_COMMENT, at("src/main.cpp", 27, 3), "velk-suppress", [2012, (3000, 3099)],
                      at("src/main.cpp", 27, 1), at("src/main.cpp", 29, 0))
        w.diagnostic(2044, at("src/main.cpp", 32, 15), ["%f %f %d\\n", ["double", "double", "int"]])
        w.diagnostic(6014, at("src/main.cpp", 31, 17), ["ratio"])
        w.suppression(velk.SUPPRESSION_BASELINE, at("src/main.cpp", 31, 17), "baseline", [6014],
                      at("src/main.cpp", 31, 17))
        w.diagnostic(3020, at("src/main.cpp", 34, 14), ["0xFFFFFFFF", "int"], pragma_hidden=True)

    def shapes(w):
        geometry = at("src/shapes.cpp", 2, 1)
        w.diagnostic(3101, at("include/geometry.h", 16, 7, geometry), ["id", "Shape"])
        w.diagnostic(6001, at("src/shapes.cpp", 5, 23).called_from(at("src/shapes.cpp", 9, 18)).called_from(
            at("src/shapes.cpp", 17, 10)), ["whole"])
        w.diagnostic(5020, at("src/shapes.cpp", 15, 14), ["shapes", "count"], trailer=0)

    def legacy(w):
        w.diagnostic(1001, at("src/legacy.c", 7, 1), [";", "}"], hard_error=True)
        w.suppression(velk.SUPPRESSION_COMMENT, at("src/legacy.c", 5, 1), "velk-suppress", [(1000, 1999)],
                      at("src/legacy.c", 5, 1), at("src/legacy.c", 8, 0))
        w.diagnostic(2301, at("src/legacy.c", 9, 5), [velk.Entity("legacy_twice")])

    for source, calls in [("main.cpp", main), ("shapes.cpp", shapes), ("legacy.c", legacy)]:
        write(source, calls)
        name = source + ".err"
        assert (tmp_path / "py" / name).read_bytes() == (tmp_path / "cpp" / name).read_bytes(), name


def test_read_back_through_results(tmp_path, monkeypatch):
    """What Results makes of a file written from Python: positions, parameters, sub-diagnostics, flags, suppression,
    and a relative file made absolute against the working directory."""
    monkeypatch.chdir(tmp_path)
    with velk.ErrorFileWriter(velk.error_file_name("src/a.c", tmp_path)) as w:
        here = velk.Location("src/a.c", 4, 2)
        w.diagnostic(10, here, [b"\xff", velk.Entity("f", "ns::f", qualified=True), ["i", "j"],
                                [velk.Message(1588, velk.Location("src/a.c", 2, 1))]])
        w.diagnostic(11, velk.Location("src/a.c", 6, 1), pragma_hidden=True)
        w.diagnostic(12, velk.Location("src/a.c", 8, 3), ["x"])
        w.suppression(velk.SUPPRESSION_COMMENT, velk.Location("src/a.c", 7, 1), "velk-suppress", [12],
                      velk.Location("src/a.c", 7, 1), velk.Location("src/a.c", 9, 0))
    results = velk.Results()
    results.add("src/a.c", tmp_path)
    results.aggregate()
    source = str(tmp_path / "src" / "a.c")
    assert results.files() == [source]
    found = [(d.line, d.column, d.message_number, d.parameters_bytes, d.flags) for d in results.diagnostics(source)]
    assert found == [
        (4, 2, 10, [b"\xff", b"ns::f", b"i, j", b"<subdiags>"], 0),
        (6, 1, 11, [], velk.PRAGMA_HIDDEN),
        (8, 3, 12, [b"x"], velk.SUPPRESSED_BY_COMMENT),
    ]
    [sub] = results.diagnostics(source)[0].sub_diagnostics
    assert (sub.file, sub.line, sub.message_number) == (source, 2, 1588)


def test_bad_arguments_raise_and_write_nothing(tmp_path):
    at = velk.Location("/p/a.c", 1, 1)
    deep = at
    for _ in range(999):
        deep = velk.Location("/p/a.c", 1, 1, included_from=deep)
    cases = [
        (lambda w: w.diagnostic(1, None), ValueError, "needs an earlier location"),
        (lambda w: w.diagnostic(2 ** 31, at), ValueError, "message number must be between"),
        (lambda w: w.diagnostic(1, velk.Location("/p/a.c", -2 ** 31 - 1, 1)), ValueError, "line must be between"),
        (lambda w: w.diagnostic(1, at, [3]), TypeError, "a parameter is"),
        (lambda w: w.diagnostic(1, at, "text"), TypeError, "not one text"),
        (lambda w: w.diagnostic(1, at, [["a", velk.Message(1, at)]]), TypeError, "a text list holds"),
        (lambda w: w.diagnostic(1, at, trailer="0"), TypeError, "trailer must be an int"),
        (lambda w: w.suppression(256, at, "t", [], at), ValueError, "kind must be between 0 and 255"),
        (lambda w: w.suppression(1, at, "t", [(1, 2, 3)], at), ValueError, "a pair"),
        (lambda w: w.diagnostic(1, velk.Location("/p/a.c", 1, 1, included_from=deep)), ValueError,
         "nested more than 1000 levels"),
        (lambda w: w.diagnostic(1, velk.Location(b"/p/a\0.c", 1, 1)), ValueError, "null"),
    ]
    with velk.ErrorFileWriter(tmp_path / "bad.err") as w:
        for call, error, text in cases:
            with pytest.raises(error, match=text):
                call(w)
        w.diagnostic(5, at)
    with velk.ErrorFileWriter(tmp_path / "good.err") as w:
        w.diagnostic(5, at)
    assert (tmp_path / "bad.err").read_bytes() == (tmp_path / "good.err").read_bytes()

    w.close()  # a second close does nothing
    assert w.closed
    with pytest.raises(ValueError, match="closed"):
        w.diagnostic(5, at)
    with pytest.raises(ValueError, match="no error file"):
        velk.error_file_name("src/..", "out")


def test_files_that_cannot_be_written_raise_and_stay_as_they_were(tmp_path):
    good = tmp_path / "good.err"
    with velk.ErrorFileWriter(good) as w:
        w.diagnostic(1, velk.Location("/p/a.c", 1, 1))
    good_bytes = good.read_bytes()
    (tmp_path / "other.err").write_bytes(b"\x00\x95\x00\x00\x00\x00\x00\x00")
    (tmp_path / "cut.err").write_bytes(good_bytes[:-3])

    cases = [
        (lambda: velk.ErrorFileWriter(tmp_path / "no" / "such" / "x.err"), FileNotFoundError, None),
        (lambda: velk.ErrorFileWriter(tmp_path), IsADirectoryError, None),
        (lambda: velk.ErrorFileWriter("/dev/null", append=True), OSError, None),
        (lambda: velk.ErrorFileWriter(tmp_path / "other.err", append=True), velk.ErrorFileError, "version: 9500"),
        (lambda: velk.ErrorFileWriter(tmp_path / "cut.err", append=True), velk.ErrorFileError, "cannot append"),
    ]
    before = sorted(os.listdir(tmp_path))
    for make, error, text in cases:
        with pytest.raises(error, match=text) as raised:
            make()
        if isinstance(raised.value, OSError) and raised.value.errno is not None:
            assert raised.value.filename is not None
    assert sorted(os.listdir(tmp_path)) == before

    # A block that raises leaves the file as it was; so does a writer dropped without close().
    with pytest.raises(KeyError):
        with velk.ErrorFileWriter(good) as w:
            w.diagnostic(2, velk.Location("/p/a.c", 2, 1))
            raise KeyError("the analyser failed")
    w = velk.ErrorFileWriter(good, append=True)
    w.diagnostic(3, velk.Location("/p/a.c", 3, 1))
    del w
    assert good.read_bytes() == good_bytes
    assert sorted(os.listdir(tmp_path)) == before


FILE_SIZE_LIMIT = r"""
import os, resource, signal, sys
import velk
signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
resource.setrlimit(resource.RLIMIT_FSIZE, (65536, 65536))
try:
    with velk.ErrorFileWriter(sys.argv[1], append=True) as w:
        for i in range(2000):
            w.diagnostic(i, velk.Location("/p/big.c", i + 1, 1), ["x" * 100])
except OSError as e:
    print(e.errno)
"""


def test_a_write_past_the_file_size_limit_leaves_the_file_as_it_was(tmp_path):
    good = tmp_path / "good.err"
    with velk.ErrorFileWriter(good) as w:
        w.diagnostic(1, velk.Location("/p/a.c", 1, 1))
    good_bytes = good.read_bytes()
    run = subprocess.run([sys.executable, "-c", FILE_SIZE_LIMIT, str(good)], capture_output=True, text=True,
                         check=True)
    assert run.stdout.strip() == str(errno.EFBIG), "OSError with the errno of the refused write"
    assert good.read_bytes() == good_bytes
    assert os.listdir(tmp_path) == ["good.err"]


def test_writers_and_results_in_threads(tmp_path):
    """Writers on several threads while Results read: each file is the one its writer alone would write."""
    def calls(w, n):
        for i in range(200):
            w.diagnostic(i, velk.Location(f"/p/t{n}.c", i + 1, 1), [f"thread {n}"])

    expected = {}
    for n in range(4):
        with velk.ErrorFileWriter(tmp_path / f"expected{n}.err") as w:
            calls(w, n)
        expected[n] = (tmp_path / f"expected{n}.err").read_bytes()
    (tmp_path / "out").mkdir()
    counts = {}

    def work(n):
        with velk.ErrorFileWriter(tmp_path / "out" / f"t{n}.c.err") as w:
            calls(w, n)
        results = velk.Results()
        results.add(f"t{n}.c", tmp_path / "out")
        results.aggregate()
        counts[n] = results.diagnostic_count(f"/p/t{n}.c")

    threads = [threading.Thread(target=work, args=(n,)) for n in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert counts == {n: 200 for n in range(4)}
    for n in range(4):
        assert (tmp_path / "out" / f"t{n}.c.err").read_bytes() == expected[n]


def test_write_errors_script_as_in_the_python_docs(tmp_path, monkeypatch):
    script = os.path.join(SOURCE_DIR, "python", "examples", "write_errors.py")
    with open(os.path.join(SOURCE_DIR, "docs", "python.md"), encoding="utf-8") as docs:
        text = docs.read()
    block = re.search(r"<!-- write_errors.py -->\n```python\n(.*?)```", text, re.S)
    assert block, "docs/python.md shows python/examples/write_errors.py after <!-- write_errors.py -->"
    with open(script, encoding="utf-8") as f:
        assert block.group(1) == f.read()

    monkeypatch.chdir(PROJECT)
    run = subprocess.run([sys.executable, script, tmp_path], capture_output=True, text=True, check=True)
    shown = re.search(r"<!-- write_errors output -->\n```\n(.*?)```", text, re.S)
    assert shown and run.stdout == shown.group(1)
