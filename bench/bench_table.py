#!/usr/bin/env python3
"""Prints one table of Google Benchmark JSON results (the files named on the command line).

Benchmark names are Group/variant/n. A run labelled "floor" or "peer" (state.SetLabel) is the reference of the other
variants of its group at the same n: the table shows each subject's time per item as a multiple of the floor's and
the peer's (below 1 means faster). Times are CPU times, which the other load of a shared machine disturbs less than
wall-clock times, except for benchmarks that time a child process themselves (manual time): their time is the
child's wall time, marked "(wall)". User counters other than the rates appear in the last column. Of repeated runs
(--benchmark_repetitions) the median is shown.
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
    # Run options that Google Benchmark appends to the name (iterations:1, real_time, ...) are not part of it.
    parts = [p for p in name.split("/") if ":" not in p and p not in ("real_time", "manual_time")]
    if len(parts) >= 3 and parts[-1].isdigit():
        return parts[0], "/".join(parts[1:-1]), int(parts[-1])
    if len(parts) == 2 and parts[-1].isdigit():
        return parts[0], "", int(parts[-1])
    return name, "", 0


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
        group, variant, n = split_name(b["name"])
        label = b.get("label", "")
        if label in ("floor", "peer"):
            refs[(group, n, label)] = per_item_ns(b)
    # Programs and per-run files arrive in any order: keep each group and variant where it first appears and list
    # its sizes in ascending order.
    first = {}
    for i, b in enumerate(runs):
        group, variant, n = split_name(b["name"])
        first.setdefault(group, i)
        first.setdefault((group, variant), i)
    runs.sort(key=lambda b: (first[split_name(b["name"])[0]], first[split_name(b["name"])[:2]],
                             split_name(b["name"])[2]))
    header = ["Benchmark", "n", "CPU ms", "ns/item", "items/s", "MB/s", "x floor", "x peer", "other"]
    rows = []
    for b in runs:
        group, variant, n = split_name(b["name"])
        label = b.get("label", "")
        unit = b.get("time_unit", "ns")
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[unit]
        manual = "manual_time" in b["name"]
        cpu_ms = (b["real_time"] if manual else b["cpu_time"]) * scale
        ns = per_item_ns(b)
        ratios = []
        for ref in ("floor", "peer"):
            r = refs.get((group, n, ref))
            ratios.append(fmt(ns / r) if (ns and r and label not in ("floor", "peer")) else "")
        mbs = b.get("bytes_per_second")
        others = []
        for k, v in b.items():
            if k in RATE_COUNTERS or not isinstance(v, (int, float)) or k in (
                    "iterations", "real_time", "cpu_time", "family_index", "per_family_instance_index",
                    "repetitions", "repetition_index", "threads"):
                continue
            others.append("%s=%s" % (k, fmt(v, 4)))
        name = group + ("/" + variant if variant else "") + (" (%s)" % label if label else "")
        rows.append([name, human(n), fmt(cpu_ms) + (" (wall)" if manual else ""), fmt(ns), fmt(b.get("items_per_second", 0) / 1e6, 3) + "M"
                     if b.get("items_per_second") else "", fmt(mbs / 1e6) if mbs else "", ratios[0], ratios[1],
                     " ".join(others)])
    widths = [max(len(str(r[i])) for r in rows + [header]) for i in range(len(header))]
    if context:
        print("Machine: %s CPUs at %s MHz; %s" % (context.get("num_cpus"), context.get("mhz_per_cpu"),
                                                  context.get("date", "")))
    print("| " + " | ".join(h.ljust(w) for h, w in zip(header, widths)) + " |")
    print("|" + "|".join("-" * (w + 2) for w in widths) + "|")
    for r in rows:
        print("| " + " | ".join(str(c).ljust(w) for c, w in zip(r, widths)) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
