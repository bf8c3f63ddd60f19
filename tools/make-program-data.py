#!/usr/bin/env python3
"""Makes the program's data folder (data/) from the code.

  data/Lang/Brisvue.DE.lng  the German base language file: every resource
                            string of the program's code, its German text as
                            the value. Translators copy it and replace the
                            values; German itself needs no file, so this one
                            also marks German as installed.
  data/Brisvue.jpg          the product picture the logo window shows, drawn
                            here and encoded with ImageMagick's convert.

Usage:
  tools/make-program-data.py          writes both files
  tools/make-program-data.py --check  exits 1 when the language file does not
                                      match the code (run by the tests)

A resource string in the code is a key literal "<Unit>.S<Name>" followed by
its German text as one or more adjacent string literals, the pair closed by
"}" or ")": TResourceString{"Unit.SName", "Text"}, ResourceString("Unit.SName",
"Text") and table rows {..., {"Unit.SName", "Text"}}. One key with two
different texts is an error.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SOURCE_FOLDERS = ["platform", "framework", "pictures", "slideshow", "browser", "playback", "views", "vitrine"]
LANGUAGE_FILE = os.path.join("data", "Lang", "Brisvue.DE.lng")
LOGO_FILE = os.path.join("data", "Brisvue.jpg")
KEY_PATTERN = re.compile(r"^[A-Za-z_]\w*\.S\w*$")

SIMPLE_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "\\": "\\", '"': '"', "'": "'", "?": "?", "a": "\a", "b": "\b",
                  "f": "\f", "v": "\v", "0": "\0"}


class SourceError(Exception):
    pass


def unescape_literal(body, where):
    """The bytes of a C++ narrow string literal's body."""
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        if i + 1 >= len(body):
            raise SourceError(f"{where}: backslash at the end of a literal")
        n = body[i + 1]
        if n == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            if not m:
                raise SourceError(f"{where}: \\x without digits")
            out.append(int(m.group(0), 16) & 0xFF)
            i += 2 + m.end(0)
        elif n in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(int(m.group(0), 8) & 0xFF)
            i += 1 + m.end(0)
        elif n in SIMPLE_ESCAPES:
            out += SIMPLE_ESCAPES[n].encode("utf-8")
            i += 2
        else:
            raise SourceError(f"{where}: unknown escape \\{n}")
    return bytes(out)


def tokens(text, where):
    """(kind, value, line) of a C++ file: kind "str" (value: its bytes), "punct"
    (one character) or "word"; comments and character literals dropped."""
    i, line, size = 0, 1, len(text)
    while i < size:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            end = text.find("\n", i)
            i = size if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = size if end < 0 else end + 2
            line += text.count("\n", i, end)
            i = end
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                raise SourceError(f"{where}:{line}: bad raw string")
            close = ")" + m.group(1) + '"'
            end = text.find(close, i + m.end(0))
            if end < 0:
                raise SourceError(f"{where}:{line}: unterminated raw string")
            yield ("str", text[i + m.end(0):end].encode("utf-8"), line)
            line += text.count("\n", i, end)
            i = end + len(close)
        elif c == '"':
            j = i + 1
            while j < size and text[j] != '"':
                if text[j] == "\\":
                    j += 1
                if j < size and text[j] == "\n":
                    raise SourceError(f"{where}:{line}: line break in a string literal")
                j += 1
            yield ("str", unescape_literal(text[i + 1:j], f"{where}:{line}"), line)
            i = j + 1
        elif c == "'" and not (i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < size and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c.isalnum() or c == "_":
            j = i
            while j < size and (text[j].isalnum() or text[j] in "_'"):
                j += 1
            word = text[i:j]
            # An encoding prefix belongs to the literal that follows.
            if word in ("u8", "L", "u", "U") and j < size and text[j] == '"':
                i = j
                continue
            yield ("word", word, line)
            i = j
        else:
            yield ("punct", c, line)
            i += 1


def resource_strings_of(path, found):
    rel = os.path.relpath(path, ROOT)
    with open(path, encoding="utf-8") as f:
        text = f.read()
    items = list(tokens(text, rel))
    for k, (kind, raw, line) in enumerate(items):
        if kind != "str":
            continue
        value = raw.decode("utf-8", errors="replace")
        if not KEY_PATTERN.match(value):
            continue
        if k + 2 >= len(items) or items[k + 1][:2] != ("punct", ","):
            continue
        j = k + 2
        parts = []
        while j < len(items) and items[j][0] == "str":
            parts.append(items[j][1])
            j += 1
        if not parts or j >= len(items) or items[j][0] != "punct" or items[j][1] not in "})":
            continue
        where = f"{rel}:{line}"
        try:
            default = b"".join(parts).decode("utf-8")
        except UnicodeDecodeError as error:
            raise SourceError(f"{where}: the text of {value} is not UTF-8 ({error})")
        lower = value.lower()
        if lower in found and found[lower][1] != default:
            raise SourceError(f"{where}: {value} is {default!r} here but {found[lower][1]!r} in {found[lower][2]}")
        found.setdefault(lower, (value, default, where))


def collect():
    found = {}
    for folder in SOURCE_FOLDERS:
        for base, dirs, files in os.walk(os.path.join(ROOT, folder)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    resource_strings_of(os.path.join(base, name), found)
    return found


def escape_value(value, key):
    if "\r" in value:
        raise SourceError(f"{key}: a carriage return cannot be written to a language file")
    return value.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def language_text(found):
    sections = {}
    for key, default, _ in found.values():
        section, name = key.split(".", 1)
        sections.setdefault(section, []).append((name, default))
    lines = ["; Brisvue: the German texts of the program (language 7, German without region).",
             "; Made from the code by tools/make-program-data.py; do not edit, run the script.",
             "; A translation copies this file as Brisvue.<code>.lng and replaces the values."]
    for section in sorted(sections, key=str.lower):
        lines.append("")
        lines.append(f"[{section}]")
        for name, default in sorted(sections[section], key=lambda item: item[0].lower()):
            lines.append(f"{name}={escape_value(default, section + '.' + name)}")
    return "\n".join(lines) + "\n"


def draw_logo(width=480, height=300):
    """A PPM of the product picture: a lens over a night-blue gradient."""
    pixels = bytearray()
    cx, cy = width * 0.5, height * 0.46
    for y in range(height):
        for x in range(width):
            t = y / (height - 1)
            r, g, b = 16 + 20 * t, 34 + 60 * t, 72 + 90 * t
            dx, dy = x - cx, y - cy
            d = (dx * dx + dy * dy) ** 0.5
            if 88 <= d <= 100:
                r, g, b = 236, 240, 246
            elif d < 62:
                s = max(0.0, 1.0 - d / 62)
                r, g, b = 240, 150 + 70 * s, 40 + 60 * s
            elif d < 88:
                r, g, b = r * 0.55, g * 0.55, b * 0.6
            bar = 0 <= y - 230 < 10 and abs(x - cx) < 150
            if bar:
                r, g, b = 236, 240, 246
            pixels += bytes((int(r), int(g), int(b)))
    return b"P6 %d %d 255\n" % (width, height) + bytes(pixels)


def write_logo(target):
    with tempfile.NamedTemporaryFile(suffix=".ppm") as ppm:
        ppm.write(draw_logo())
        ppm.flush()
        subprocess.run(["convert", ppm.name, "-strip", "-quality", "90", target], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare the language file with the code")
    args = parser.parse_args()
    try:
        text = language_text(collect())
    except SourceError as error:
        print(f"make-program-data: {error}", file=sys.stderr)
        return 2
    target = os.path.join(ROOT, LANGUAGE_FILE)
    if args.check:
        try:
            with open(target, encoding="utf-8", newline="") as f:
                current = f.read()
        except OSError as error:
            print(f"make-program-data: {error}", file=sys.stderr)
            return 1
        if current != text:
            import difflib
            sys.stdout.writelines(difflib.unified_diff(current.splitlines(True), text.splitlines(True),
                                                       LANGUAGE_FILE, "from the code"))
            print(f"{LANGUAGE_FILE} does not match the code: run tools/make-program-data.py", file=sys.stderr)
            return 1
        if not os.path.isfile(os.path.join(ROOT, LOGO_FILE)):
            print(f"{LOGO_FILE} is missing: run tools/make-program-data.py", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    write_logo(os.path.join(ROOT, LOGO_FILE))
    return 0


if __name__ == "__main__":
    sys.exit(main())
