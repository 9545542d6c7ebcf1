#!/usr/bin/env python3
"""Runs every example command of the README and docs/ as a user would paste it on a fresh clone.

    tests/docs/run_examples.py SOURCE_DIR SKYCROWD_BINARY [PAGE.md ...]

Each page gets a fresh copy of the clone's files (content/, docs/, tools/, scripts/, the README) in a
folder of its own, with the built game where a clone's build puts it (build/release/app/skycrowd) and on
PATH as `skycrowd`, and a home folder of its own, so no example touches the player's save or the source
tree. The page's ```sh blocks then run in order in that folder under bash (-e, -o pipefail); each must
exit 0. An HTML comment on the line before a block (or right after its closing fence) tells more:

    <!-- docs-test: prints TEXT -->     the block's output (stdout and stderr) holds TEXT
    <!-- docs-test: file NAME -->       the block is a file: written to NAME before the blocks after it run
    <!-- docs-test: own save -->        the block plays into the player's own save (its text says so)
    <!-- docs-test: skip: WHY -->       the block is not run here (WHY: it builds, needs other machines ...)

A block without `own save` must leave the home folder's save alone: an example that plays names a
--save-dir of its own.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

MARK = re.compile(r"^<!-- docs-test: (prints|file|own save|skip)(?::?\s*(.*?))? -->$")
FENCE = re.compile(r"^```(\S*)\s*$")
TIMEOUT = 300  # seconds a block may take; every block here takes a few


def blocks(page):
    """(line, language, text, marks) for each fenced block of a markdown page."""
    lines = open(page, encoding="utf-8").read().split("\n")
    out, i = [], 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        start, lang = i, m.group(1)
        marks, j = [], i - 1
        while j >= 0 and MARK.match(lines[j]):
            k = MARK.match(lines[j])
            marks.insert(0, (k.group(1), k.group(2) or ""))
            j -= 1
        i += 1
        body = []
        while i < len(lines) and lines[i].strip() != "```":
            body.append(lines[i])
            i += 1
        # A comment right after the closing fence belongs to the block too (so that a page may open with
        # its commands and still mark them).
        j = i + 1
        while j < len(lines) and MARK.match(lines[j]):
            k = MARK.match(lines[j])
            marks.append((k.group(1), k.group(2) or ""))
            j += 1
        out.append((start + 1, lang, "\n".join(body) + "\n", marks))
        i = j
    return out


def fresh_clone(source, binary, root):
    """A folder laid out as a fresh clone after its build, and the environment to run examples in."""
    clone = os.path.join(root, "clone")
    os.makedirs(clone)
    for name in ("content", "docs", "tools", "scripts"):
        shutil.copytree(os.path.join(source, name), os.path.join(clone, name), symlinks=True)
    shutil.copy(os.path.join(source, "README.md"), clone)
    # The game looks for its content and its window beside its own file: a copy of the binary, with the
    # copied content linked beside it as the build tree links it, so nothing of the source is written.
    app = os.path.join(clone, "build", "release", "app")
    os.makedirs(app)
    shutil.copy(binary, os.path.join(app, "skycrowd"))
    window = os.path.join(os.path.dirname(binary), "skycrowd-window.so")
    if os.path.exists(window):
        shutil.copy(window, app)
    os.symlink(os.path.join(clone, "content"), os.path.join(app, "content"))
    bin_dir = os.path.join(root, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.join(app, "skycrowd"), os.path.join(bin_dir, "skycrowd"))
    home, tmp = os.path.join(root, "home"), os.path.join(root, "tmp")
    os.makedirs(home)
    os.makedirs(tmp)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_DATA_HOME")}
    env.update(HOME=home, TMPDIR=tmp, PATH=bin_dir + os.pathsep + env.get("PATH", "/usr/bin:/bin"))
    return clone, env, os.path.join(home, ".local", "share", "skycrowd")


def run_page(source, binary, page):
    """The faults of one page's examples, one line each."""
    faults = []
    rel = os.path.relpath(page, source)
    with tempfile.TemporaryDirectory(prefix="skycrowd-docs-") as root:
        clone, env, own_save = fresh_clone(source, binary, root)
        for line, lang, text, marks in blocks(page):
            kinds = dict(marks)
            where = f"{rel}:{line}"
            if "file" in kinds:
                with open(os.path.join(clone, kinds["file"]), "w", encoding="utf-8") as f:
                    f.write(text)
                continue
            if lang != "sh" or "skip" in kinds:
                continue
            began = time.monotonic()
            try:
                r = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", text], cwd=clone, env=env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   timeout=TIMEOUT)
                output, code = r.stdout.decode(errors="replace"), r.returncode
            except subprocess.TimeoutExpired as e:
                output, code = (e.stdout or b"").decode(errors="replace"), f"no end within {TIMEOUT} s"
            print(f"{where}: {time.monotonic() - began:.1f} s", flush=True)
            shown = "\n    ".join(output.strip().split("\n")[-15:])
            if code != 0:
                faults.append(f"{where}: exit status {code}:\n  {text.strip()}\n  output:\n    {shown}")
            for kind, want in marks:
                if kind == "prints" and want not in output:
                    faults.append(f"{where}: the output lacks \"{want}\":\n  {text.strip()}\n  output:\n    {shown}")
            if "own save" not in kinds and os.path.exists(own_save):
                faults.append(f"{where}: played into the player's own save ({own_save}); give it a --save-dir "
                              "of its own or say so in the text and mark it `own save`:\n  " + text.strip())
                shutil.rmtree(own_save)
    return faults


def main():
    source, binary = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    pages = sys.argv[3:] or [os.path.join(source, "README.md")] + sorted(
        os.path.join(d, p) for d, _, files in os.walk(os.path.join(source, "docs")) for p in files
        if p.endswith(".md"))
    faults, ran = [], 0
    for page in pages:
        ran += sum(1 for _, lang, _, marks in blocks(page) if lang == "sh" and "skip" not in dict(marks))
        faults += run_page(source, binary, os.path.abspath(page))
    for f in faults:
        print(f, file=sys.stderr)
    print(f"{ran} example blocks from {len(pages)} pages; {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
