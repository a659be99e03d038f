#!/usr/bin/env python3
"""The Windows release as far as it can be checked on Linux: the JSON files parse, the presets
build with vcpkg's toolchain, the workflow uses what exists, the version text fits the Windows file
version, line endings survive a Windows checkout, and the version resource compiles and names the
program as the program names itself to Qt (which is where its data folder comes from).

    release_files_test.py SOURCE_DIR [BUILD_DIR]   (with BUILD_DIR: the version resource too)
"""
import json
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

import yaml

SOURCE = pathlib.Path(sys.argv[1])
BUILD = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else None
VCPKG_TOOLCHAIN = "$env{VCPKG_ROOT}/scripts/buildsystems/vcpkg.cmake"


def load_json(path):
    def no_duplicates(pairs):
        keys = [key for key, _ in pairs]
        duplicates = {key for key in keys if keys.count(key) > 1}
        if duplicates:
            raise ValueError(f"{path.name}: key(s) given twice: {sorted(duplicates)}")
        return dict(pairs)

    return json.loads(path.read_text(encoding="utf-8"), object_pairs_hook=no_duplicates)


def project_version():
    match = re.search(r"project\(\w+ VERSION ([0-9.]+)", (SOURCE / "CMakeLists.txt").read_text())
    return match.group(1)


def resolved(presets, name):
    """A configure preset with what it inherits (the nearer preset wins)."""
    by_name = {preset["name"]: preset for preset in presets}
    preset = by_name[name]
    result = {}
    parents = preset.get("inherits", [])
    for parent in [parents] if isinstance(parents, str) else reversed(parents):
        for key, value in resolved(presets, parent).items():
            if key == "cacheVariables":
                result.setdefault(key, {}).update(value)
            else:
                result[key] = value
    for key, value in preset.items():
        if key == "cacheVariables":
            result.setdefault(key, {}).update(value)
        else:
            result[key] = value
    return result


class JsonFiles(unittest.TestCase):
    def test_parse_without_repeated_keys(self):
        for name in ("vcpkg.json", "CMakePresets.json"):
            with self.subTest(name):
                load_json(SOURCE / name)


class Presets(unittest.TestCase):
    def setUp(self):
        self.presets = load_json(SOURCE / "CMakePresets.json")
        self.configure = self.presets["configurePresets"]

    def test_cmake_accepts_the_presets(self):
        result = subprocess.run(["cmake", "--list-presets=all"], cwd=SOURCE, capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_windows_presets_build_with_msvc_and_the_vcpkg_toolchain(self):
        for name in ("windows-msvc-release", "windows-msvc-tests"):
            with self.subTest(name):
                preset = resolved(self.configure, name)
                self.assertEqual(preset.get("toolchainFile"), VCPKG_TOOLCHAIN)
                self.assertTrue(preset["generator"].startswith("Visual Studio"))
                self.assertEqual(preset["cacheVariables"]["VCPKG_TARGET_TRIPLET"], "x64-windows")
        # The tests build the whole program and run against the local backend (tools/CMakeLists.txt).
        tests = resolved(self.configure, "windows-msvc-tests")["cacheVariables"]
        self.assertNotIn("DORMELO_BUILD_APP", tests)
        self.assertEqual(tests["DORMELO_BUILD_LOCAL_BACKEND"], "ON")
        self.assertEqual(tests["VCPKG_MANIFEST_FEATURES"], "tests")

    def test_windows_runs_every_test_but_the_linux_only_ones_offscreen(self):
        # And those that call tools a Windows runner does not have (tests/WindowsLabels.cmake).
        preset = {preset["name"]: preset for preset in self.presets["testPresets"]}["windows-msvc-tests"]
        self.assertEqual(preset["environment"]["QT_QPA_PLATFORM"], "offscreen")
        self.assertEqual(preset["filter"], {"exclude": {"label": "^(linux-only|windows-lacks-tools)$"}})

    def test_linux_presets_give_release_and_debug_builds(self):
        self.assertEqual(resolved(self.configure, "linux-release")["cacheVariables"]["CMAKE_BUILD_TYPE"], "Release")
        self.assertEqual(resolved(self.configure, "linux-debug")["cacheVariables"]["CMAKE_BUILD_TYPE"], "Debug")
        package = {preset["name"]: preset for preset in self.presets["packagePresets"]}
        self.assertEqual(package["linux-release"]["generators"], ["DEB"])


class VcpkgManifest(unittest.TestCase):
    def setUp(self):
        self.manifest = load_json(SOURCE / "vcpkg.json")

    def test_lists_every_library_with_a_lowest_version(self):
        dependencies = {entry["name"]: entry for entry in self.manifest["dependencies"]}
        self.assertEqual(set(dependencies), {"qtbase", "qtdeclarative", "qttranslations", "qttools", "qcoro",
                                             "qtkeychain-qt6", "openssl", "nlohmann-json", "libqrencode"})
        for name, entry in dependencies.items():
            with self.subTest(name):
                self.assertRegex(entry.get("version>=", ""), r"^\d+\.\d+\.\d+$")
        self.assertTrue(dependencies["qtbase"]["version>="].startswith("6."))
        self.assertTrue(dependencies["openssl"]["version>="].startswith("3."))
        tests = {entry["name"] for entry in self.manifest["features"]["tests"]["dependencies"]}
        self.assertEqual(tests, {"gtest", "benchmark", "cpp-httplib", "sqlite3", "zlib"})

    def test_qt_is_pinned_to_the_minor_linux_tests(self):
        # Every Qt module port at one 6.4 version: a module of another minor does not build against
        # qtbase, and Qt 6.5's Material 3 style would look different from what the tests see.
        overrides = {entry["name"]: entry["version"] for entry in self.manifest["overrides"]}
        self.assertEqual(len(set(overrides.values())), 1, overrides)
        self.assertRegex(next(iter(overrides.values())), r"^6\.4\.\d+$")
        qt_modules = {entry["name"] for entry in self.manifest["dependencies"]
                      if entry["name"].startswith("qt") and entry["name"] != "qtkeychain-qt6"}
        self.assertLessEqual(qt_modules | {"qtshadertools", "qtlanguageserver"}, set(overrides))

    def test_version_and_baseline_match_the_build(self):
        self.assertEqual(self.manifest["version"], project_version())
        self.assertRegex(self.manifest["builtin-baseline"], r"^[0-9a-f]{40}$")
        workflow = yaml.safe_load((SOURCE / ".github/workflows/windows.yml").read_text())
        vcpkg_steps = [step for step in workflow["jobs"]["build"]["steps"]
                       if step.get("uses", "").startswith("lukka/run-vcpkg")]
        self.assertEqual(len(vcpkg_steps), 1)
        self.assertEqual(vcpkg_steps[0]["with"]["vcpkgGitCommitId"], self.manifest["builtin-baseline"])


class WindowsWorkflow(unittest.TestCase):
    def setUp(self):
        self.workflow = yaml.safe_load((SOURCE / ".github/workflows/windows.yml").read_text())
        self.presets = load_json(SOURCE / "CMakePresets.json")
        self.commands = "\n".join(step.get("run", "") for step in self.workflow["jobs"]["build"]["steps"])

    def test_runs_on_windows_and_is_triggered(self):
        self.assertTrue(self.workflow["jobs"]["build"]["runs-on"].startswith("windows"))
        # PyYAML reads the key "on" as the boolean true.
        self.assertIn("pull_request", self.workflow.get("on", self.workflow.get(True)))

    def test_every_preset_it_names_exists(self):
        kinds = {"cmake --preset": "configurePresets", "cmake --build --preset": "buildPresets",
                 "ctest --preset": "testPresets"}
        used = 0
        for command, kind in kinds.items():
            names = {preset["name"] for preset in self.presets.get(kind, [])}
            for name in re.findall(re.escape(command) + r" (\S+)", self.commands):
                used += 1
                self.assertIn(name, names, f"{command} {name}")
        self.assertGreaterEqual(used, 5)

    def test_keeps_built_packages_when_a_later_step_fails(self):
        steps = self.workflow["jobs"]["build"]["steps"]
        uses = [step.get("uses", "") for step in steps]
        # actions/cache saves only after a successful job; restore and save apart, save always.
        self.assertFalse([use for use in uses if use.startswith("actions/cache@")])
        restore = next(step for step in steps if step.get("uses", "").startswith("actions/cache/restore@"))
        save = next(step for step in steps if step.get("uses", "").startswith("actions/cache/save@"))
        self.assertLess(uses.index(restore["uses"]), uses.index(next(u for u in uses if "run-vcpkg" in u)))
        self.assertIn("always()", save["if"])
        self.assertEqual(restore["with"]["path"], save["with"]["path"])
        self.assertEqual(restore["with"]["key"], save["with"]["key"])
        # The folder cached is the one vcpkg's binary cache writes to; the key names the runner image
        # and the manifest (whose baseline and overrides decide the ports).
        folder = restore["with"]["path"]
        self.assertIn("files," + folder + ",readwrite", self.workflow["jobs"]["build"]["env"]["VCPKG_BINARY_SOURCES"])
        self.assertIn("ImageOS", self.commands)
        self.assertIn("ImageVersion", self.commands)
        self.assertIn("hashFiles('vcpkg.json')", restore["with"]["key"])

    def test_tests_the_program_and_makes_the_installer_from_the_checked_tree(self):
        self.assertIn("ctest --preset windows-msvc-tests", self.commands)
        self.assertRegex(self.commands, r"cmake --install build-windows-msvc-release .*--prefix build-windows-msvc-release/installer-stage")
        self.assertRegex(self.commands, r"check_imports\.py build-windows-msvc-release/installer-stage")
        steps = self.workflow["jobs"]["build"]["steps"]
        upload = next(step for step in steps if step.get("uses", "").startswith("actions/upload-artifact@"))
        self.assertIn("build-windows-msvc-release/installer-stage", upload["with"]["path"])
        self.assertIn("build-windows-msvc-release/installer-version.txt", upload["with"]["path"])
        # The same script as the build's target `installer`, over that tree, with Linux's NSIS.
        installer = self.workflow["jobs"]["installer"]
        self.assertEqual(installer["needs"], "build")
        download = next(step for step in installer["steps"] if step.get("uses", "").startswith("actions/download-artifact@"))
        self.assertEqual(download["with"]["name"], upload["with"]["name"])
        commands = "\n".join(step.get("run", "") for step in installer["steps"])
        self.assertIn("install nsis", commands.replace("-y -q --no-install-recommends ", ""))
        self.assertRegex(commands, r"make_installer\.py " + re.escape(download["with"]["path"]) + "/installer-stage")


class VersionText(unittest.TestCase):
    """Configure with only the standard-C++ libraries (no Qt), which is enough to reach the check."""

    CASES = [
        ("release", "1.4.2", None),
        ("build number", "1.4.2+17", None),
        ("every part at 65535", "65535.65535.65535+65535", None),
        ("leading zeros", "1.0.00065535", None),
        ("minor above 65535", "1.65536.0", "65536 does not fit"),
        ("build number above 65535", "1.0.0+65536", "65536 does not fit"),
        ("part beyond 64 bits", "1.0.99999999999999999999", "99999999999999999999 does not fit"),
        ("no patch number", "1.4", "must be MAJOR.MINOR.PATCH"),
        ("a space", "1.0.0 beta", "must be MAJOR.MINOR.PATCH"),
        ("an umlaut", "1.0.0-ä", "must be MAJOR.MINOR.PATCH"),
    ]

    def test_configure_refuses_what_the_windows_file_version_cannot_hold(self):
        for name, text, error in self.CASES:
            with self.subTest(name), tempfile.TemporaryDirectory() as build:
                result = subprocess.run(
                    ["cmake", "-S", str(SOURCE), "-B", build, "-DDORMELO_BUILD_APP=OFF", "-DDORMELO_BUILD_TESTS=OFF",
                     "-DDORMELO_BUILD_BENCH=OFF", "-DDORMELO_VERSION_TEXT=" + text],
                    capture_output=True, text=True)
                output = " ".join((result.stdout + result.stderr).split())
                if error is None:
                    self.assertEqual(result.returncode, 0, output)
                else:
                    self.assertNotEqual(result.returncode, 0, output)
                    self.assertIn(error, output)


class LineEndings(unittest.TestCase):
    """Git for Windows checks text out with CRLF unless .gitattributes says otherwise."""

    def setUp(self):
        if not (SOURCE / ".git").exists():
            self.skipTest("not a Git checkout")
        listing = subprocess.run(["git", "ls-files", "-s", "-z"], cwd=SOURCE, capture_output=True, check=True)
        self.files = {}
        for entry in listing.stdout.decode().split("\0"):
            if entry:
                meta, path = entry.split("\t", 1)
                self.files[path] = meta.split()[0]

    def attributes(self, paths):
        result = subprocess.run(["git", "check-attr", "-z", "text", "eol", "diff", "--stdin"], cwd=SOURCE,
                                input="\0".join(paths).encode(), capture_output=True, check=True)
        fields = result.stdout.decode().split("\0")
        values = {}
        for path, attribute, value in zip(fields[0::3], fields[1::3], fields[2::3]):
            values.setdefault(path, {})[attribute] = value
        return values

    def test_scripts_keep_lf_and_binary_files_stay_byte_for_byte(self):
        attributes = self.attributes(list(self.files))
        for path, mode in self.files.items():
            data = (SOURCE / path).read_bytes()
            try:
                data.decode("utf-8")
                text = b"\0" not in data
            except UnicodeDecodeError:
                text = False
            with self.subTest(path):
                if mode == "100755" or data.startswith(b"#!"):
                    self.assertEqual(attributes[path]["eol"], "lf", "a script without eol=lf")
                if not text or path.startswith("fuzz/corpus/"):
                    self.assertEqual(attributes[path]["text"], "unset", "binary content without -text")
                    self.assertEqual(attributes[path]["diff"], "unset", "binary content without -diff")


def resource_id(header, position):
    """A type or name of a resource header: an ordinal or a UTF-16 text, and where the next begins."""
    if header[position:position + 2] == b"\xff\xff":
        return struct.unpack_from("<H", header, position + 2)[0], position + 4
    end = position
    while header[end:end + 2] != b"\0\0":
        end += 2
    return header[position:end].decode("utf-16-le"), end + 2


def resources(data):
    """(type, name, bytes) of every entry of a compiled .res file."""
    entries = []
    offset = 0
    while offset + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        header = data[offset + 8:offset + header_size]
        kind, position = resource_id(header, 0)
        name, _ = resource_id(header, position)
        start = offset + header_size
        entries.append((kind, name, data[start:start + data_size]))
        offset = start + ((data_size + 3) & ~3)
    return entries


def version_strings(block):
    text = block.decode("utf-16-le", errors="replace")
    pairs = {}
    for key in ("CompanyName", "ProductName", "ProductVersion", "FileVersion", "OriginalFilename"):
        match = re.search(key + r"\x00+([^\x00]+)\x00", text)
        if match:
            pairs[key] = match.group(1)
    return pairs


@unittest.skipIf(BUILD is None, "no build folder given")
class VersionResource(unittest.TestCase):
    RT_GROUP_ICON = 14
    RT_VERSION = 16

    def test_compiles_and_names_the_program_as_it_names_itself(self):
        rc = shutil.which("llvm-rc")
        self.assertIsNotNone(rc, "llvm-rc (package llvm) is needed to compile the version resource")
        with tempfile.TemporaryDirectory() as folder:
            compiled = pathlib.Path(folder) / "dormelo-decoder-tool.res"
            # Paths go in as relative names or option values: llvm-rc reads a leading "/" as an option, so
            # an absolute input such as "/check/..." would be taken for "/c". The icon is found through
            # the include path, as the Windows build gives it.
            result = subprocess.run([rc, "-no-preprocess", "-I", str(SOURCE / "packaging/icons"), "-fo", str(compiled),
                                     "dormelo-decoder-tool.rc"],
                                    cwd=BUILD / "packaging", capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            entries = resources(compiled.read_bytes())
        types = [entry[0] for entry in entries]
        self.assertIn(self.RT_GROUP_ICON, types, "no icon")
        strings = version_strings(next(entry[2] for entry in entries if entry[0] == self.RT_VERSION))

        main = (SOURCE / "src/app/application.cpp").read_text(encoding="utf-8")
        organisation = re.search(r'setOrganizationName\(QStringLiteral\("([^"]+)"\)\)', main).group(1)
        application = re.search(r'setApplicationName\(QStringLiteral\("([^"]+)"\)\)', main).group(1)
        cache = (BUILD / "CMakeCache.txt").read_text(encoding="utf-8")
        version_text = re.search(r"^DORMELO_VERSION_TEXT:STRING=(.*)$", cache, re.MULTILINE).group(1)
        self.assertEqual(strings.get("CompanyName"), organisation)
        self.assertEqual(strings.get("ProductName"), application)
        self.assertEqual(strings.get("ProductVersion"), version_text)
        self.assertEqual(strings.get("OriginalFilename"), "dormelo-decoder-tool.exe")
        self.assertRegex(strings.get("FileVersion", ""), r"^\d+\.\d+\.\d+\.\d+$")
        self.assertTrue(version_text.startswith(strings["FileVersion"].rsplit(".", 1)[0]))

    def test_scripts_read_the_same_wherever_the_folders_lie(self):
        # rc.exe reads a script without a code-page pragma in the ANSI code page: a folder name with
        # umlauts would come out garbled.
        resource = (BUILD / "packaging/dormelo-decoder-tool.rc").read_bytes()
        self.assertTrue(resource.isascii(), "the version resource script is not pure ASCII")


class InstallerScript(unittest.TestCase):
    def setUp(self):
        self.script = (SOURCE / "packaging/windows/dormelo-decoder-tool.nsi").read_text(encoding="utf-8-sig")

    def test_installs_the_x64_program_where_the_shipped_qt_runs(self):
        # A 64-bit installer: it does not start on 32-bit Windows, and sees the 64-bit registry.
        self.assertRegex(self.script, r"(?m)^Target amd64-unicode$")
        # Qt 6.4 runs on Windows 10 1809 (build 17763) and later; Qt's pin is in vcpkg.json.
        qt = next(entry for entry in load_json(SOURCE / "vcpkg.json")["overrides"] if entry["name"] == "qtbase")
        self.assertTrue(qt["version"].startswith("6.4."))
        self.assertIn("${AtLeastBuild} 17763", self.script)
        self.assertIn("!insertmacro RequireSupportedWindows", self.script.split("Function .onInit", 1)[1])

    def test_is_read_as_utf8(self):
        self.assertTrue((SOURCE / "packaging/windows/dormelo-decoder-tool.nsi").read_bytes().startswith(b"\xef\xbb\xbf"))
        self.assertRegex(self.script, r"(?m)^Unicode true$")


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
