#!/usr/bin/env python3
"""The docs' example runner on small pages whose faults are known: it must find each one, and only those.

    tests/docs/run_examples_test.py SOURCE_DIR SKYCROWD_BINARY
"""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import run_examples  # noqa: E402

SOURCE, BINARY = (os.path.abspath(a) for a in sys.argv[1:3])
del sys.argv[1:3]

# (page, how many faults, a word each fault must hold)
CASES = [
    ("a block that passes, one skipped and one not in sh\n\n"
     "```sh\nbuild/release/app/skycrowd --version\n```\n\n"
     "<!-- docs-test: skip: would fail -->\n```sh\nexit 3\n```\n\n```\nexit 3\n```\n", 0, ""),
    ("a failing block\n\n```sh\nfalse\n```\n", 1, "exit status 1"),
    ("a mark after the block\n\n```sh\nexit 3\n```\n<!-- docs-test: skip: marked after -->\n", 0, ""),
    ("output that is not there\n\n<!-- docs-test: prints skycrowd 99 -->\n```sh\nskycrowd --version\n```\n",
     1, "lacks"),
    ("a run into the player's own save\n\n```sh\nskycrowd --headless --max-seconds 0.1\n```\n", 1,
     "own save"),
    ("the same, said\n\n<!-- docs-test: own save -->\n```sh\nskycrowd --headless --max-seconds 0.1\n```\n",
     0, ""),
    ("a file, then a block that reads it\n\n<!-- docs-test: file note.txt -->\n```\nhello\n```\n\n"
     "<!-- docs-test: prints hello -->\n```sh\ncat note.txt\n```\n", 0, ""),
    ("no write into the source's content\n\n```sh\nrm -r content && test ! -e content\n```\n", 0, ""),
]


class Runner(unittest.TestCase):
    def test_each_page_gives_its_faults(self):
        for page, count, word in CASES:
            with self.subTest(page=page.split("\n")[0]), tempfile.TemporaryDirectory() as d:
                path = os.path.join(d, "page.md")
                with open(path, "w") as f:
                    f.write(page)
                faults = run_examples.run_page(SOURCE, BINARY, path)
                self.assertEqual(len(faults), count, "\n".join(faults))
                for fault in faults:
                    self.assertIn(word, fault)
        self.assertTrue(os.path.isfile(os.path.join(SOURCE, "content", "build.json")),
                        "an example reached the source tree's content")


if __name__ == "__main__":
    unittest.main()
