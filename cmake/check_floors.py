#!/usr/bin/env python3
"""Fails when a folder of src/ includes a header of a folder on a higher floor.

The floors are the order of add_subdirectory() in src/CMakeLists.txt, lowest first: a folder may
include its own headers and those of the folders before it, never one after it.
"""
import pathlib
import re
import sys

src = pathlib.Path(sys.argv[1])
floors = re.findall(r"^add_subdirectory\((\w+)\)", (src / "CMakeLists.txt").read_text(), re.M)
floor_of = {name: i for i, name in enumerate(floors)}
include = re.compile(r'^\s*#\s*include\s+"(\w+)/', re.M)

upward = []
for folder in floors:
    for path in sorted((src / folder).glob("*")):
        if path.suffix not in (".h", ".cc"):
            continue
        for target in sorted(set(include.findall(path.read_text(encoding="utf-8")))):
            if target in floor_of and floor_of[target] > floor_of[folder]:
                upward.append(f"{path.relative_to(src)} includes {target}/ (a higher floor)")

unplaced = sorted(p.name for p in src.iterdir() if p.is_dir() and p.name not in floor_of)
for name in unplaced:
    upward.append(f"{name}/ is no floor of src/CMakeLists.txt")
print("\n".join(upward) if upward else f"{len(floors)} floors, no include runs upward")
sys.exit(1 if upward else 0)
