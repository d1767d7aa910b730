#!/usr/bin/env python3
"""Prints the tables of Google Benchmark JSON results (the files named on the command line).

Benchmark names are Group/variant/n or Group/variant/shape/n. A run labelled "floor" or "peer" (state.SetLabel) is
the reference of the other variants of its group at the same n and shape (a reference without a shape serves every
shape): the first table shows each subject's time per item as a multiple of the floor's and the peer's (below 1
means faster). Times are CPU times, which the other load of a shared machine disturbs less than
wall-clock times, except for benchmarks that time a child process themselves (manual time): their time is the
child's wall time, marked "(wall)". User counters other than the rates appear in the last column. Of repeated runs
(--benchmark_repetitions) the median is shown.

The second table, when the results hold any of its figures, checks the project benchmarks against their targets
per shape and size (TARGETS below) and says for each whether it is met.
"""
import json
import sys

RATE_COUNTERS = {"items_per_second", "bytes_per_second"}


def load(paths):
    runs = []
    context = None
    for path in paths:
        try:
            with open(path) as f:
                doc = json.load(f)
        except (OSError, ValueError):
            continue
        context = context or doc.get("context")
        for b in doc.get("benchmarks", []):
            if b.get("error_occurred"):
                continue
            # Repeated runs are reported by their median (the shared machine's other load makes single runs noisy).
            if b.get("run_type", "iteration") == "aggregate":
                if b.get("aggregate_name") != "median":
                    continue
                b = dict(b, name=b.get("run_name", b["name"]))
            runs.append(b)
    return runs, context


def split_name(name):
    """Returns (group, variant, shape, n) of a benchmark name; missing parts are "" (n: 0)."""
    # Run options that Google Benchmark appends to the name (iterations:1, real_time, ...) are not part of it.
    parts = [p for p in name.split("/") if ":" not in p and p not in ("real_time", "manual_time")]
    if len(parts) >= 3 and parts[-1].isdigit():
        return parts[0], parts[1], "/".join(parts[2:-1]), int(parts[-1])
    if len(parts) == 2 and parts[-1].isdigit():
        return parts[0], "", "", int(parts[-1])
    return name, "", "", 0


def per_item_ns(b):
    items = b.get("items_per_second")
    if items:
        return 1e9 / items
    return None


def human(n):
    for unit, div in (("M", 1000000), ("k", 1000)):
        if n >= div and n % div == 0:
            return "%d%s" % (n // div, unit)
    return str(n)


def fmt(x, digits=3):
    if x is None:
        return ""
    if x >= 1000:
        return "%.0f" % x
    return ("%%.%dg" % digits) % x


def main(paths):
    runs, context = load(paths)
    if not runs:
        print("no benchmark results")
        return 1
    refs = {}
    for b in runs:
        group, variant, shape, n = split_name(b["name"])
        label = b.get("label", "")
        if label in ("floor", "peer"):
            refs[(group, shape, n, label)] = per_item_ns(b)
    # Programs and per-run files arrive in any order: keep each group, variant and shape where it first appears and
    # list its sizes in ascending order.
    first = {}
    for i, b in enumerate(runs):
        key = split_name(b["name"])
        for k in (key[:1], key[:2], key[:3]):
            first.setdefault(k, i)

    def order(b):
        key = split_name(b["name"])
        return first[key[:1]], first[key[:2]], first[key[:3]], key[3]
    runs.sort(key=order)
    header = ["Benchmark", "n", "CPU ms", "ns/item", "items/s", "MB/s", "x floor", "x peer", "other"]
    rows = []
    for b in runs:
        group, variant, shape, n = split_name(b["name"])
        label = b.get("label", "")
        unit = b.get("time_unit", "ns")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]
        manual = "manual_time" in b["name"]
        cpu_ms = (b["real_time"] if manual else b["cpu_time"]) * scale
        ns = per_item_ns(b)
        ratios = []
        for ref in ("floor", "peer"):
            r = refs.get((group, shape, n, ref), refs.get((group, "", n, ref)))
            ratios.append(fmt(ns / r) if (ns and r and label not in ("floor", "peer")) else "")
        mbs = b.get("bytes_per_second")
        others = []
        for k, v in b.items():
            if k in RATE_COUNTERS or not isinstance(v, (int, float)) or k in (
                    "iterations", "real_time", "cpu_time", "family_index", "per_family_instance_index",
                    "repetitions", "repetition_index", "threads"):
                continue
            others.append("%s=%s" % (k, fmt(v, 4)))
        name = "/".join(p for p in (group, variant, shape) if p) + (" (%s)" % label if label else "")
        rows.append([name, human(n), fmt(cpu_ms) + (" (wall)" if manual else ""), fmt(ns), fmt(b.get("items_per_second", 0) / 1e6, 3) + "M"
                     if b.get("items_per_second") else "", fmt(mbs / 1e6) if mbs else "", ratios[0], ratios[1],
                     " ".join(others)])
    if context:
        print("Machine: %s CPUs at %s MHz; %s" % (context.get("num_cpus"), context.get("mhz_per_cpu"),
                                                  context.get("date", "")))
    print_table(header, rows)
    target_rows = targets(runs)
    if target_rows:
        print()
        print_table(TARGET_HEADER, target_rows)
    return 0


def print_table(header, rows):
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")


# The targets of the project benchmarks, per shape and size: (column title, limit, how the figure is made from the
# shape's results). A limit is one number for every shape, or a pair of the usual limit and the shapes that have
# their own. A figure is None when a result it needs is missing (a filtered run).
TARGETS = [
    ("add+aggregate / (read + compact sort)", (3.0, {"deep": 4.0}),
     lambda r: ratio(r.ns("Aggregate", "zox"), total(r.ns("Load", "read"), r.ns("Aggregate", "compact")))),
    ("resident B/diag", (200.0, {"small": 300.0, "deep": 300.0}), lambda r: r.counter("Memory", "zox", "rss/diag")),
    ("load / libclang", 0.5, lambda r: ratio(r.ns("Load", "ravedi"), r.ns("Load", "libclang", shaped=False))),
    ("visiting query ns/record", 150.0, lambda r: r.ns("Query", "view")),
]
# Figures shown beside the targets: ns per diagnostic of the floors and subjects the ratios are made of.
FIGURES = [("read", "Load", "read"), ("compact sort", "Aggregate", "compact"), ("string sort", "Aggregate", "sort"),
           ("add+aggregate", "Aggregate", "zox"), ("load", "Load", "ravedi"), ("getDiagnostics", "Query", "zox")]


def limit_of(limit, shape):
    """The limit of a target for one shape."""
    if isinstance(limit, tuple):
        return limit[1].get(shape, limit[0])
    return limit


def limit_text(limit):
    if isinstance(limit, tuple):
        return fmt(limit[0]) + "".join("; %s %s" % (shape, fmt(v)) for shape, v in sorted(limit[1].items()))
    return fmt(limit)


TARGET_HEADER = (["Shape", "n"] + ["%s ns" % f[0] for f in FIGURES] +
                 ["%s (<= %s)" % (t[0], limit_text(t[1])) for t in TARGETS])


def ratio(a, b):
    return a / b if a is not None and b else None


def total(a, b):
    return a + b if a is not None and b is not None else None


class ShapeResults:
    """The results of one shape at one size, looked up by group and variant."""

    def __init__(self, by_name, shape, n):
        self.by_name, self.shape, self.n = by_name, shape, n

    def run(self, group, variant, shaped=True):
        return self.by_name.get((group, variant, self.shape if shaped else "", self.n))

    def ns(self, group, variant, shaped=True):
        b = self.run(group, variant, shaped)
        return per_item_ns(b) if b else None

    def counter(self, group, variant, name):
        b = self.run(group, variant)
        return b.get(name) if b else None


def targets(runs):
    by_name = {split_name(b["name"]): b for b in runs}
    cases = []
    # Only the project benchmarks name shapes; a further name part of another group (ZoxReport/json/jobs2) is not one.
    project_groups = {group for _, group, _ in FIGURES}
    for group, variant, shape, n in by_name:
        if shape and group in project_groups and (shape, n) not in cases:
            cases.append((shape, n))
    rows = []
    for shape, n in cases:
        r = ShapeResults(by_name, shape, n)
        row = [shape, human(n)] + [fmt(r.ns(group, variant)) for _, group, variant in FIGURES]
        for _, limit, figure in TARGETS:
            value = figure(r)
            row.append("" if value is None else
                       "%s %s" % (fmt(value), "met" if value <= limit_of(limit, shape) else "MISSED"))
        rows.append(row)
    return rows


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
