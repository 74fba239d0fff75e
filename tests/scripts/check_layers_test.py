#!/usr/bin/env python3
"""scripts/check-layers against trees made for the purpose: the program's own
tree passes, and each way of reaching up or across the layers is refused,
while the same text inside a comment or a string is not an include."""
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(ROOT, "scripts", "check-layers")

# (file under src, text appended, the include expected in the report or None
# for a text that must pass)
CASES = [
    ("menu/FolderFiller.cpp", '#include "menu/../settings/FileDrag.h"\n', '"menu/../settings/FileDrag.h"'),
    ("menu/FolderFiller.cpp", '#include "./../app/MainForm.h"\n', '"./../app/MainForm.h"'),
    ("menu/LinksSubmenu.cpp", '/* a comment */ #include "app/MainForm.h"\n', '"app/MainForm.h"'),
    ("menu/RootBuilder.cpp", "#include <settings/LinksPage.h>\n", "<settings/LinksPage.h>"),
    ("menu/RootBuilder.cpp", '#define PW_HEADER "app/MainForm.h"\n#include PW_HEADER\n', "PW_HEADER"),
    ("ui/Sneaky.inl", '  #  include \\\n  "links/LinksFolder.h"\n', '"links/LinksFolder.h"'),
    ("shell/Sneaky.hpp", '#include "../options/Options.h"\n', '"../options/Options.h"'),
    ("ui/Menu.cpp", '#include "../../tests/support/helpers.h"\n', '"../../tests/support/helpers.h"'),
    ("ui/Menu.cpp", '#include "Strings.h"\n', '"Strings.h"'),
    ("ui/Menu.cpp", '#include "ui/NoSuchFile.h"\n', '"ui/NoSuchFile.h"'),
    ("links/LinksFolder.cpp", '#include "res/resource.h"\n', '"res/resource.h"'),
    # Not includes, or allowed ones.
    ("ui/Menu.cpp", '/*\n#include "app/MainForm.h"\n*/\n', None),
    ("ui/Menu.cpp", '// #include "app/MainForm.h"\n', None),
    ("ui/Menu.cpp", 'const char* s = "#include \\"app/MainForm.h\\"";\n', None),
    ("app/MainForm.cpp", '#include "res/resource.h"\n#include <windows.h>\n', None),
    ("menu/FolderFiller.cpp", '#include "links/LinksFolder.h"\n', None),
]


def run(tree):
    p = subprocess.run([sys.executable, CHECK, tree], capture_output=True, text=True)
    return p.returncode, p.stdout


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as base:
        clean = os.path.join(base, "clean")
        shutil.copytree(os.path.join(ROOT, "src"), os.path.join(clean, "src"), symlinks=True)
        shutil.copytree(os.path.join(ROOT, "res"), os.path.join(clean, "res"), symlinks=True)
        os.makedirs(os.path.join(clean, "tests", "support"))
        open(os.path.join(clean, "tests", "support", "helpers.h"), "w").close()
        rc, out = run(clean)
        if rc != 0:
            print("the program's own tree is refused:\n" + out)
            failures += 1
        for n, (path, text, expected) in enumerate(CASES):
            tree = os.path.join(base, f"case{n}")
            shutil.copytree(clean, tree, symlinks=True)
            with open(os.path.join(tree, "src", path), "a") as fh:
                fh.write("\n" + text)
            rc, out = run(tree)
            if expected is None and rc != 0:
                print(f"case {n}: {text!r} in src/{path} is refused:\n{out}")
                failures += 1
            elif expected is not None and (rc == 0 or f"src/{path}:" not in out or expected not in out):
                print(f"case {n}: {text!r} in src/{path} passes (exit {rc}):\n{out}")
                failures += 1
    print(f"{len(CASES) + 1 - failures} of {len(CASES) + 1} cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
