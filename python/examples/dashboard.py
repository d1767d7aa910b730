"""Dashboard: per file, the active, suppressed and hidden diagnostics and the most severe active one.

Usage: python3 dashboard.py OUTPUT_DIR SOURCE...   (message texts from the product's file, found through ZOCPPBIN)
"""
import os
import sys

import velk

output_dir, sources = sys.argv[1], sys.argv[2:]
results = velk.Results()
for source in sources:
    results.add(source, output_dir)  # raises velk.ErrorFileError for a missing or damaged error file
results.aggregate()
messages = velk.MessageCatalog()

for path in results.files():
    diagnostics = results.diagnostics(path)
    active = [d for d in diagnostics if d.active]
    suppressed = [d for d in diagnostics if d.suppressed_by_comment or d.suppressed_by_baseline]
    hidden = len(diagnostics) - len(active) - len(suppressed)
    line = f"{os.path.relpath(path)}: {len(active)} active, {len(suppressed)} suppressed, {hidden} hidden"
    if active:
        worst = max(active, key=messages.level)
        line += f"; worst: {messages.level_name(worst)} {worst.message_number}: {messages.text(worst)}"
    print(line)
