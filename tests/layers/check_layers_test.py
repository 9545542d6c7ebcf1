#!/usr/bin/env python3
"""The layer check on small trees of known faults: each must be found and named by file and include."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import check_layers  # noqa: E402


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


class LayersTest(unittest.TestCase):
    def tree(self, files):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        for rel, text in files.items():
            write(d.name, rel, text)
        return d.name

    def test_includes_downwards_and_within_pass(self):
        root = self.tree({
            "engine/core/Log.h": "#pragma once\n#include <string>\n",
            "game/GameC.cpp": '#include "game/GameC.h"\n#include "engine/core/Log.h"\n#include "save/S.h"\n',
            "level/Boss.cpp": '#include "crowd/IBoss.h"\n#include "game/EventManager.h"\n',
            "app/main.cpp": '#include "ui/LevelUI.h"\n#include "level/Boss.h"\n',
        })
        self.assertEqual(check_layers.include_faults(root), [])

    def test_each_reach_upwards_is_named(self):
        cases = [
            # (file, its text, the fault's line)
            ("crowd/Stickman.cpp", '#include "crowd/Stickman.h"\n#include "level/Boss.h"\n',
             'crowd/Stickman.cpp:2: includes "level/Boss.h": level/ is above crowd/'),
            ("game/GameC.cpp", '#include "services/TapticController.h"\n',
             'game/GameC.cpp:1: includes "services/TapticController.h": services/ is above game/'),
            ("engine/scene/World.cpp", '  #  include <game/GameC.h>\n',
             'engine/scene/World.cpp:1: includes "game/GameC.h": game/ is above engine/'),
            ("merge/sub/Deep.h", '#pragma once\n\n#include "ui/LevelUI.h"\n',
             'merge/sub/Deep.h:3: includes "ui/LevelUI.h": ui/ is above merge/'),
        ]
        for rel, text, fault in cases:
            with self.subTest(rel):
                self.assertEqual(check_layers.include_faults(self.tree({rel: text})), [fault])

    def test_a_circle_is_caught_on_its_upward_side(self):
        root = self.tree({
            "crowd/CrowdHart.cpp": '#include "merge/MergeManager.h"\n',
            "merge/MergeManager.h": '#include "crowd/CrowdHart.h"\n',
        })
        self.assertEqual(check_layers.include_faults(root),
                         ['crowd/CrowdHart.cpp:1: includes "merge/MergeManager.h": merge/ is above crowd/'])

    def test_library_links_only_below_itself(self):
        root = self.tree({
            "game/CMakeLists.txt": "skycrowd_add_library(skycrowd_game\n  SOURCES GameC.cpp\n"
                                   "  DEPS engine_scene skycrowd_save\n  skycrowd_services)\n",
            "level/CMakeLists.txt": "skycrowd_add_library(skycrowd_level SOURCES Boss.cpp DEPS skycrowd_crowd)\n",
        })
        self.assertEqual(check_layers.link_faults(root),
                         ["game/CMakeLists.txt: skycrowd_game links skycrowd_services: services/ is above game/"])

    def test_the_command_fails_and_prints_the_faults(self):
        root = self.tree({"save/SaveLoadData.cpp": '#include "game/GameC.h"\n'})
        self.assertEqual(check_layers.main(["check_layers.py", root]), 1)
        clean = self.tree({"save/SaveLoadData.cpp": '#include "save/SaveLoadData.h"\n'})
        self.assertEqual(check_layers.main(["check_layers.py", clean]), 0)


if __name__ == "__main__":
    unittest.main()
