#!/usr/bin/env python3
"""Writes the manual page skycrowd(6) from the game's own --help, so the two never differ.

    tools/manpage.py BINARY VERSION OUT   (OUT is gzip-compressed when it ends in .gz)
"""
import gzip
import re
import subprocess
import sys

DESCRIPTION = """\
Before each run the player buys stick-figure units with coins and merges equal ones on a board of nine
plates. A tap on START sends them down the track as a crowd: onto gliders, through multiplier gates that
clone it, past enemy groups, to the boss of the level. Coins, the board and the level carry over between
runs in one saved document.

With a display the game opens a window; mouse and touch drive it. Headless (--headless) it runs at a fixed
frame time, the built-in bot can play (--bot), and a report is printed at the end. The same binary checks
content (--validate), rewrites it in canonical form (--resave) and plays balancing sweeps (--sweep)."""


def roff(text):
    """Escapes text for troff: backslashes and hyphens, and a leading dot or quote."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text[:1] in (".", "'") else text


def options(help_text):
    """(names with value, meaning) for each option of a CLI11 help text."""
    out = []
    lines = help_text.splitlines()
    start = next(i for i, l in enumerate(lines) if l.strip() == "Options:") + 1
    for line in lines[start:]:
        if not line.strip():
            continue
        m = re.match(r"^  (-\S.*?)(?:\s{2,}(.*))?$", line)
        if m:
            out.append([m.group(1).strip(), (m.group(2) or "").strip()])
        elif out:  # a meaning continued on a line of its own
            out[-1][1] = (out[-1][1] + " " + line.strip()).strip()
    return out


def page(help_text, version):
    summary = help_text.splitlines()[0].split(":", 1)[-1].strip()
    s = ['.TH SKYCROWD 6 "" "skycrowd %s" "Games"' % version, ".SH NAME", "skycrowd \\- " + roff(summary),
         ".SH SYNOPSIS", ".B skycrowd", "[\\fIOPTIONS\\fR]", ".SH DESCRIPTION"]
    for para in DESCRIPTION.split("\n\n"):
        s += [roff(para.replace("\n", " ")), ".PP"]
    s.pop()
    s.append(".SH OPTIONS")
    for names, meaning in options(help_text):
        s += [".TP", ".B " + roff(names), roff(meaning)]
    s += [".SH FILES", ".TP", ".I ~/.local/share/skycrowd/skycrowd.db",
          "the saved progress (\\fB\\-\\-save\\-dir\\fR names another folder; $XDG_DATA_HOME is honoured)",
          ".TP", ".I /usr/share/skycrowd", "the game's content: build list, scenes, templates and data",
          ".SH EXIT STATUS", "0 when the run finished and its progress is saved; the other statuses, "
          "each with its cause, are listed in /usr/share/doc/skycrowd/command\\-line.md.",
          ".SH SEE ALSO", "/usr/share/doc/skycrowd/README.md and the pages beside it."]
    return "\n".join(s) + "\n"


def main():
    binary, version, out = sys.argv[1:4]
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True, text=True).stdout
    text = page(help_text, version).encode()
    if out.endswith(".gz"):
        with open(out, "wb") as f:
            # No name or time in the header, so the same page compresses to the same bytes.
            with gzip.GzipFile(filename="", mode="wb", fileobj=f, compresslevel=9, mtime=0) as z:
                z.write(text)
    else:
        with open(out, "wb") as f:
            f.write(text)


if __name__ == "__main__":
    main()
