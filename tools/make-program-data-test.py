#!/usr/bin/env python3
"""Tests of the resource-string scan of make-program-data.py (run by CTest)."""

import types
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
# The tool's file name has dashes, so it is loaded by path, not imported.
TOOL_PATH = os.path.join(HERE, "make-program-data.py")
tool = types.ModuleType("make_program_data")
tool.__file__ = TOOL_PATH
with open(TOOL_PATH, encoding="utf-8") as source:
    exec(compile(source.read(), TOOL_PATH, "exec"), tool.__dict__)


def scan(source):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "Unit.cpp")
        with open(path, "w", encoding="utf-8") as f:
            f.write(source)
        found = {}
        old_root = tool.ROOT
        tool.ROOT = folder
        try:
            tool.resource_strings_of(path, found)
        finally:
            tool.ROOT = old_root
        return {key: default for key, default, _ in found.values()}


class ScanTest(unittest.TestCase):
    def test_forms_of_a_resource_string(self):
        cases = [
            ('constexpr TResourceString S{"Unit.SText", "Text"};', {"Unit.SText": "Text"}),
            ('ResourceString("Unit.SText", "Text")', {"Unit.SText": "Text"}),
            ('{mbOK, mrOk, {"Unit.SOk", "OK"}},', {"Unit.SOk": "OK"}),
            ('TResourceString S{"Unit.SLong",\n    "one "\n    "two"};', {"Unit.SLong": "one two"}),
            ('TResourceString S{"Unit.SRaw", R"(a "b" \\n)"};', {"Unit.SRaw": 'a "b" \\n'}),
            ('TResourceString S{"Unit.SUtf", u8"Grö\\xc3\\x9f" "e"};', {"Unit.SUtf": "Größe"}),
            ('TResourceString S{"Unit.SEsc", "\\"q\\"\\ttab\\nline\\\\"};', {"Unit.SEsc": '"q"\ttab\nline\\'}),
        ]
        for source, expected in cases:
            with self.subTest(source=source):
                self.assertEqual(scan(source), expected)

    def test_what_is_not_a_resource_string(self):
        cases = [
            '// TResourceString S{"Unit.SComment", "Text"};',
            '/* ResourceString("Unit.SBlock", "Text") */',
            'Call("Unit.SThree", "a", "b");',      # more than a key and a text
            'Load("photo.jpg", "x");',             # not a key
            'Set("Unit.SNoText", name);',          # no literal text
            "int n = 1'000; char c = '\"';",      # quotes in literals of other kinds
        ]
        for source in cases:
            with self.subTest(source=source):
                self.assertEqual(scan(source), {})

    def test_one_key_with_two_texts_is_an_error(self):
        with self.assertRaises(tool.SourceError):
            scan('TResourceString A{"Unit.SText", "eins"};\nTResourceString B{"Unit.SText", "zwei"};')
        self.assertEqual(scan('TResourceString A{"Unit.SText", "eins"}; ResourceString("Unit.SText", "eins");'),
                         {"Unit.SText": "eins"})

    def test_language_file_text(self):
        text = tool.language_text({"b.sz": ("B.SZ", "z", "x"), "a.sy": ("A.SY", "tab\there\nnext\\", "x"),
                                   "a.sx": ("A.SX", " blanks ", "x")})
        self.assertEqual(text.split("\n")[3:], ["", "[A]", "SX= blanks ", "SY=tab\\there\\nnext\\\\", "", "[B]",
                                                "SZ=z", ""])
        with self.assertRaises(tool.SourceError):
            tool.language_text({"a.sx": ("A.SX", "cr\r", "x")})


if __name__ == "__main__":
    unittest.main()
