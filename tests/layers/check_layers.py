#!/usr/bin/env python3
"""Fails when a game folder reaches a folder above it in the chain of layers (docs/layers.md).

Reads every #include of the folders' sources and headers and the DEPS of each folder's library in its
CMakeLists.txt; prints one line per fault (the file, the line, what it includes or links) and exits 1.
Being a strict order, the chain also rules out every circle between folders.

    check_layers.py [ROOT]
"""
import os
import re
import sys

# From the bottom: each folder may use only the folders before it.
LAYERS = ["engine", "save", "game", "services", "crowd", "level", "merge", "camera", "ui", "app"]
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
LIBRARY = re.compile(r"skycrowd_add_library\(\s*(\w+)(.*?)\)", re.S)


def folder_of_library(target):
    """The game folder a CMake target belongs to (skycrowd_crowd -> crowd, engine_nav -> engine)."""
    if target.startswith("engine_"):
        return "engine"
    if target.startswith("skycrowd_") and target[len("skycrowd_"):] in LAYERS:
        return target[len("skycrowd_"):]
    return None


def include_faults(root, layers=LAYERS):
    rank = {name: i for i, name in enumerate(layers)}
    faults = []
    for folder in layers:
        top = os.path.join(root, folder)
        for dirpath, dirnames, filenames in os.walk(top):
            dirnames.sort()
            for name in sorted(filenames):
                if not name.endswith(SOURCE_ENDINGS):
                    continue
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    for number, line in enumerate(f, 1):
                        m = INCLUDE.match(line)
                        if not m:
                            continue
                        target = m.group(1).split("/")[0]
                        if target in rank and rank[target] > rank[folder]:
                            faults.append(f"{rel}:{number}: includes \"{m.group(1)}\": {target}/ is above "
                                          f"{folder}/")
    return faults


def link_faults(root, layers=LAYERS):
    rank = {name: i for i, name in enumerate(layers)}
    faults = []
    for folder in layers:
        path = os.path.join(root, folder, "CMakeLists.txt")
        if not os.path.isfile(path):
            continue
        text = open(path, encoding="utf-8").read()
        for m in LIBRARY.finditer(text):
            body = m.group(2)
            deps = body.split("DEPS", 1)[1].split() if "DEPS" in body else []
            for dep in deps:
                above = folder_of_library(dep)
                if above is not None and rank[above] > rank[folder]:
                    rel = os.path.relpath(path, root)
                    faults.append(f"{rel}: {m.group(1)} links {dep}: {above}/ is above {folder}/")
    return faults


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    faults = include_faults(root) + link_faults(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} reach(es) up the layers: {' < '.join(LAYERS)} (docs/layers.md)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
