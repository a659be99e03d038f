#!/usr/bin/env python3
"""Compiles the Windows installer from a deployed install tree with NSIS' makensis.

    make_installer.py STAGE --version-text TEXT --file-version A.B.C.D --output SETUP.exe [--makensis PATH]

STAGE is the tree that `cmake --install` and deploy.py made. The installer script
dormelo-decoder-tool.nsi names no file itself: this writes the lists of what it installs and what its
uninstaller removes (every file of STAGE, and its folders, deepest first), so that an uninstall
removes nothing it did not install. makensis runs on Linux (Debian's nsis) and on Windows.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def nsis_text(text):
    """A string for a double-quoted NSIS argument: $ and " escaped."""
    return text.replace("$", "$$").replace('"', '$\\"')


def write_lists(stage, folder):
    files = sorted(path for path in stage.rglob("*") if path.is_file())
    if not any(path.name.lower() == "dormelo-decoder-tool.exe" for path in files):
        raise SystemExit(f"make_installer: no dormelo-decoder-tool.exe in {stage}")
    install, uninstall, current = [], [], None
    for path in files:
        relative = path.relative_to(stage)
        target = "\\".join(("$INSTDIR",) + relative.parent.parts)
        if target != current:
            install.append(f'SetOutPath "{nsis_text(target)}"'.replace("$$INSTDIR", "$INSTDIR"))
            current = target
        # Relative to STAGE, where makensis runs: an absolute Unix path would begin like a switch.
        install.append(f'File "{nsis_text(str(relative))}"')
        uninstall.append(f'Delete "$INSTDIR\\{nsis_text(str(relative).replace(os.sep, chr(92)))}"')
    folders = sorted({parent for path in files for parent in path.relative_to(stage).parents if parent.parts},
                     key=lambda folder: (-len(folder.parts), str(folder)))
    uninstall += [f'RMDir "$INSTDIR\\{nsis_text(str(folder).replace(os.sep, chr(92)))}"' for folder in folders]
    (folder / "install-files.nsh").write_text("\n".join(install) + "\n", encoding="utf-8-sig")
    (folder / "uninstall-files.nsh").write_text("\n".join(uninstall) + "\n", encoding="utf-8-sig")
    return len(files)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("stage", type=pathlib.Path)
    parser.add_argument("--version-text", required=True)
    parser.add_argument("--file-version", required=True)
    parser.add_argument("--output", type=pathlib.Path, required=True)
    parser.add_argument("--makensis", default=shutil.which("makensis") or "makensis")
    options = parser.parse_args(argv)
    stage = options.stage.resolve()
    with tempfile.TemporaryDirectory() as lists:
        count = write_lists(stage, pathlib.Path(lists))
        def here(path):
            return os.path.relpath(path, stage)

        # Options spelt with "-", which makensis takes on Linux and on Windows; it runs in STAGE
        # (-NOCD), and every path it gets is relative to it.
        command = [options.makensis, "-V2", "-NOCD", "-INPUTCHARSET", "UTF8",
                   f"-DVERSION_TEXT={options.version_text}", f"-DFILE_VERSION={options.file_version}",
                   f"-DLISTS={here(lists)}", f"-DOUTFILE={here(options.output.resolve())}",
                   f"-DICON={here(HERE.parent / 'icons' / 'dormelo-decoder-tool.ico')}",
                   here(HERE / "dormelo-decoder-tool.nsi")]
        result = subprocess.run(command, cwd=stage)
        if result.returncode != 0:
            return result.returncode
    print(f"make_installer: {options.output} with {count} files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
