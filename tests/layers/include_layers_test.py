#!/usr/bin/env python3
"""The include-layer check on small trees: it finds a header of an unlinked library wherever the
include hides (a library's header, a test helper, a link passed on through another library)."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import include_layers  # noqa: E402

# low <- mid <- app; mid's tests use mid/mid_test_support.h; fuzz/helper.h belongs to nobody;
# mid/mid_internal.h is what mid keeps to itself and its tests; mid_extra, a second library of
# mid's folder, has its own.
BASE_FILES = {
    "low/low.cpp": '#include "low/low.h"\n',
    "low/low.h": "",
    "low/low_types.h": "",
    "mid/mid.cpp": '#include "mid/mid.h"\n#include "mid/mid_internal.h"\n#include "low/low_types.h"\n',
    "mid/mid_internal.h": '#include "low/low.h"\n',
    "mid/mid_extra.cpp": '#include "mid/mid_extra_internal.h"\n',
    "mid/mid_extra_internal.h": "",
    "mid/mid.h": '#include "low/low.h"\n',
    "mid/mid_test_support.h": '#include "mid/mid.h"\n',
    "mid/mid_test.cpp": '#include "mid/mid_test_support.h"\n#include "mid/mid_internal.h"\n',
    "fuzz/helper.h": '#include "low/low.h"\n',
    "fuzz/low_fuzz.cpp": '#include "fuzz/helper.h"\n',
    "app/main.cpp": '#include "mid/mid.h"\n',
}


def layer_map(root, mid_links="low"):
    rows = [
        ("low", "STATIC_LIBRARY", "low", "ON", "low.cpp", "", "", ""),
        ("mid", "STATIC_LIBRARY", "mid", "ON", "mid.cpp", "", "mid_test_support.h", mid_links),
        ("mid_extra", "STATIC_LIBRARY", "mid", "OFF", "mid_extra.cpp", "", "", "low"),
        ("mid_test", "EXECUTABLE", "mid", "OFF", "mid_test.cpp", "", "", "mid"),
        ("low_fuzz", "EXECUTABLE", "fuzz", "OFF", "low_fuzz.cpp", "", "", "low"),
        ("app", "EXECUTABLE", "app", "OFF", "main.cpp", "", "", "mid"),
    ]
    return "".join(
        "\t".join((name, kind, os.path.join(root, folder), *rest)) + "\n"
        for name, kind, folder, *rest in rows)


class IncludeLayersTest(unittest.TestCase):
    def write_tree(self, root, changes, mid_links):
        for path, text in {**BASE_FILES, **changes}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w", encoding="utf-8") as stream:
                stream.write(text)
        map_path = os.path.join(root, "layer_map.tsv")
        with open(map_path, "w", encoding="utf-8") as stream:
            stream.write(layer_map(root, mid_links))
        return include_layers.read_layer_map(map_path)

    def check(self, changes, mid_links="low"):
        with tempfile.TemporaryDirectory() as root:
            return include_layers.leaks(root, self.write_tree(root, changes, mid_links))

    def check_internal(self, changes):
        with tempfile.TemporaryDirectory() as root:
            return include_layers.internal_leaks(root, self.write_tree(root, changes, "low"))

    def test_a_tree_within_its_layers_is_clean(self):
        self.assertEqual(self.check({}), [])

    def test_a_link_passed_on_through_a_library_counts(self):
        self.assertEqual(self.check({}, mid_links="$<LINK_ONLY:low>"), [])
        self.assertEqual(self.check({"app/main.cpp": '#include "low/low.h"\n'}), [])

    def test_each_hidden_upward_include_is_found(self):
        cases = [
            ("a library's own header", {"low/low.h": '#include "mid/mid.h"\n'},
             ("low/low.h", "mid/mid.h", "mid", "low")),
            ("a header-only header of the folder", {"low/low_types.h": '#include "mid/mid.h"\n'},
             ("low/low_types.h", "mid/mid.h", "mid", "low")),
            ("a helper nobody owns", {"fuzz/helper.h": '#include "mid/mid.h"\n'},
             ("fuzz/helper.h", "mid/mid.h", "mid", "low_fuzz")),
            ("a source file", {"low/low.cpp": '#include "mid/mid_test_support.h"\n'},
             ("mid/mid_test_support.h", "mid/mid.h", "mid", "low")),
        ]
        for label, changes, expected in cases:
            with self.subTest(label):
                self.assertIn(expected, self.check(changes))

    def test_an_internal_header_stays_with_its_library_and_the_test_side(self):
        self.assertEqual(self.check_internal({}), [])
        self.assertEqual(self.check_internal({
            "fuzz/low_fuzz.cpp": '#include "fuzz/helper.h"\n#include "mid/mid_internal.h"\n',
            "mid/mid_test_support.h": '#include "mid/mid_internal.h"\n'}), [])
        cases = [
            ("a program's source", {"app/main.cpp": '#include "mid/mid_internal.h"\n'},
             ("app/main.cpp", "mid/mid_internal.h", "mid")),
            ("another library's header", {"low/low_types.h": '#include "mid/mid_internal.h"\n'},
             ("low/low_types.h", "mid/mid_internal.h", "mid")),
            # Owned by the library of mid_extra.cpp, not by the folder's library.
            ("the folder's other library",
             {"mid/mid.cpp": '#include "mid/mid.h"\n#include "mid/mid_extra_internal.h"\n'},
             ("mid/mid.cpp", "mid/mid_extra_internal.h", "mid_extra")),
        ]
        for label, changes, expected in cases:
            with self.subTest(label):
                self.assertEqual(self.check_internal(changes), [expected])

    def test_an_unlinked_library_is_found(self):
        self.assertIn(("mid/mid.h", "low/low.h", "low", "mid"), self.check({}, mid_links=""))


if __name__ == "__main__":
    unittest.main()
