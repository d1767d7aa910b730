"""Writes an error file as an analyser would, then reads it back.

Usage: python3 write_errors.py OUTPUT_DIR   (in examples/project: positions are relative to it)
"""
import os
import sys

import velk

output_dir = sys.argv[1]
source = "src/main.cpp"
include = velk.Location(source, 3, 1)  # the line that includes geometry.h
header = velk.Location("include/geometry.h", 16, 7, included_from=include)

with velk.ErrorFileWriter(velk.error_file_name(source, output_dir)) as out:
    # Parameters: a text and an entity.
    out.diagnostic(3101, header, ["id", velk.Entity("Shape")])
    # A sub-message list: where the pointer got its value.
    out.diagnostic(5001, velk.Location(source, 25, 4), ["counter", [velk.Message(1588, velk.Location(source, 21, 8))]])
    # A diagnostic inside the region of a suppression comment (lines 27 to 29).
    out.diagnostic(2012, velk.Location(source, 28, 7), ["unusedDebug"])
    out.suppression(velk.SUPPRESSION_COMMENT, velk.Location(source, 27, 3), "velk-suppress", [2012],
                    velk.Location(source, 27, 1), velk.Location(source, 29, 0))
# Leaving the block put the file in place; an exception inside it would have left the old file as it was.

results = velk.Results()
results.add(source, output_dir)
results.aggregate()
for path in results.files():
    for d in results.diagnostics(path):
        state = "active" if d.active else "suppressed"
        print(f"{os.path.relpath(path)}:{d.line}:{d.column}: {d.message_number} {d.parameters} {state}")
