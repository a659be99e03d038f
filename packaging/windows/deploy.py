#!/usr/bin/env python3
"""Makes an installed Windows program run on its own: Qt's plugins, QML modules and German texts, and
every library any of them imports, from the folders of the build's Qt and other libraries.

    deploy.py FOLDER --qt-plugins DIR --qt-qml DIR --qt-translations DIR --dll-dir DIR... --qml-sources DIR...

FOLDER holds the installed program (its .exe). Copied into it:
- the plugins the tool loads: the Windows platform, the widget style of the file dialogs, the
  image formats, the TLS backends, and network information and icon engines where Qt has them;
- the QML modules that the tool's QML imports (found in the QML under --qml-sources), with the
  modules they import in turn (in their qmldir files and QML), each without the design-time files;
- Qt's German texts qtbase_de.qm and qtdeclarative_de.qm (translations/, where the program looks);
- beside the program, every library that an .exe or .dll of the folder imports and a --dll-dir holds,
  until nothing new is needed, and OpenSSL's libssl and libcrypto, which Qt's TLS plugin loads by
  name rather than importing them;
- qt.conf, which points Qt at these folders wherever the program is installed.
What Windows itself provides is left to Windows; check_imports.py then checks that nothing is missing.
This does windeployqt's work from the same folders on any build machine: windeployqt is a Windows
program, and Qt for MinGW cross builds has none.
"""
import argparse
import pathlib
import re
import shutil
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from check_imports import imports  # noqa: E402

PLUGIN_FOLDERS = {
    "platforms": ["qwindows"],
    "styles": None,
    "imageformats": None,
    "tls": None,
    "networkinformation": None,
    "iconengines": None,
}
QT_CATALOGUES = ("qtbase_de.qm", "qtdeclarative_de.qm")
# Loaded at run time by name (Qt's OpenSSL TLS backend), so no import table names them.
LOADED_BY_NAME = re.compile(r"^lib(ssl|crypto)-3(-x64)?\.dll$", re.IGNORECASE)
IMPORT = re.compile(r"^\s*import\s+([A-Za-z_][A-Za-z0-9_.]*)", re.MULTILINE)
QMLDIR_IMPORT = re.compile(r"^(?:default\s+)?(?:import|depends)\s+([A-Za-z_][A-Za-z0-9_.]*)", re.MULTILINE)
DESIGN_TIME = {"designer"}


def copy(source, target):
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(source, target)


def deploy_plugins(folder, plugins_dir):
    for category, names in PLUGIN_FOLDERS.items():
        source = plugins_dir / category
        if not source.is_dir():
            if category in ("platforms", "tls"):
                raise SystemExit(f"deploy: Qt has no {source}")
            continue
        for plugin in sorted(source.glob("*.dll")):
            if names is None or plugin.stem in names:
                copy(plugin, folder / "plugins" / category / plugin.name)


def module_folder(qml_dir, module):
    return qml_dir.joinpath(*module.split("."))


def qml_modules(qml_dir, sources):
    """Every module of qml_dir that the QML under sources imports, directly or through a module's
    qmldir or QML."""
    wanted = set()
    for source in sources:
        for qml in pathlib.Path(source).rglob("*.qml"):
            wanted.update(IMPORT.findall(qml.read_text(encoding="utf-8")))
    found, pending = set(), sorted(wanted)
    while pending:
        module = pending.pop()
        qmldir = module_folder(qml_dir, module) / "qmldir"
        if module in found or not qmldir.is_file():
            continue  # one of the tool's own modules, built into the program
        found.add(module)
        pending.extend(QMLDIR_IMPORT.findall(qmldir.read_text(encoding="utf-8")))
        # A module's own QML (also compiled into its plugin) imports modules its qmldir does not name.
        for qml in qmldir.parent.glob("*.qml"):
            pending.extend(IMPORT.findall(qml.read_text(encoding="utf-8")))
    return sorted(found)


def deploy_qml(folder, qml_dir, sources):
    modules = qml_modules(qml_dir, sources)
    if "QtQuick" not in modules:
        raise SystemExit(f"deploy: no QtQuick module under {qml_dir}")
    for module in modules:
        source = module_folder(qml_dir, module)
        for path in source.rglob("*"):
            relative = path.relative_to(source)
            # A folder with a qmldir of its own is another module, deployed if it is imported.
            inner = [source.joinpath(*relative.parts[:i]) for i in range(1, len(relative.parts))]
            if not path.is_file() or any((part / "qmldir").is_file() for part in inner):
                continue
            if relative.parts[0] in DESIGN_TIME:
                continue
            copy(path, folder / "qml" / path.relative_to(qml_dir))
    return modules


def deploy_translations(folder, translations_dir):
    for catalogue in QT_CATALOGUES:
        source = translations_dir / catalogue
        if not source.is_file():
            raise SystemExit(f"deploy: Qt's German texts {source} are missing")
        copy(source, folder / "translations" / catalogue)


def deploy_libraries(folder, dll_dirs):
    available = {}
    for directory in dll_dirs:
        for library in sorted(pathlib.Path(directory).glob("*.dll")):
            available.setdefault(library.name.lower(), library)
    copied = []
    for name, library in available.items():
        if LOADED_BY_NAME.match(name) and not (folder / library.name).exists():
            copy(library, folder / library.name)
            copied.append(library.name)
    while True:
        present = {path.name.lower() for path in folder.iterdir()}
        needed = set()
        for binary in folder.rglob("*"):
            if binary.suffix.lower() in (".exe", ".dll") and binary.is_file():
                needed.update(name.lower() for name in imports(binary.read_bytes()))
        new = sorted(name for name in needed - present if name in available)
        if not new:
            return copied
        for name in new:
            copy(available[name], folder / available[name].name)
            copied.append(available[name].name)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder", type=pathlib.Path)
    parser.add_argument("--qt-plugins", type=pathlib.Path, required=True)
    parser.add_argument("--qt-qml", type=pathlib.Path, required=True)
    parser.add_argument("--qt-translations", type=pathlib.Path, required=True)
    parser.add_argument("--dll-dir", action="append", default=[])
    parser.add_argument("--qml-sources", action="append", default=[])
    options = parser.parse_args(argv)
    if not any(options.folder.glob("*.exe")):
        raise SystemExit(f"deploy: no program in {options.folder}")
    deploy_plugins(options.folder, options.qt_plugins)
    modules = deploy_qml(options.folder, options.qt_qml, options.qml_sources)
    deploy_translations(options.folder, options.qt_translations)
    (options.folder / "qt.conf").write_text(
        "[Paths]\nPrefix = .\nPlugins = plugins\nQmlImports = qml\nTranslations = translations\n", encoding="ascii")
    libraries = deploy_libraries(options.folder, options.dll_dir)
    print(f"deploy: {len(modules)} QML modules, {len(libraries)} libraries: {', '.join(libraries)}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
