#!/usr/bin/env python3
"""The Windows release as far as it can be checked on Linux: the JSON files parse, the presets
build with vcpkg's toolchain, the workflow uses what exists, and the version resource compiles and
names the program as the program names itself to Qt (which is where its data folder comes from).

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
        for name in ("windows-msvc-release", "windows-msvc-core"):
            with self.subTest(name):
                preset = resolved(self.configure, name)
                self.assertEqual(preset.get("toolchainFile"), VCPKG_TOOLCHAIN)
                self.assertTrue(preset["generator"].startswith("Visual Studio"))
                self.assertEqual(preset["cacheVariables"]["VCPKG_TARGET_TRIPLET"], "x64-windows")
        core = resolved(self.configure, "windows-msvc-core")["cacheVariables"]
        self.assertEqual(core["DORMELO_BUILD_APP"], "OFF")
        self.assertEqual(core["VCPKG_MANIFEST_FEATURES"], "tests")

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
        self.assertEqual(set(dependencies), {"qtbase", "qtdeclarative", "qcoro", "qtkeychain-qt6", "openssl",
                                             "nlohmann-json", "libqrencode"})
        for name, entry in dependencies.items():
            with self.subTest(name):
                self.assertRegex(entry.get("version>=", ""), r"^\d+\.\d+\.\d+$")
        self.assertTrue(dependencies["qtbase"]["version>="].startswith("6."))
        self.assertTrue(dependencies["openssl"]["version>="].startswith("3."))
        tests = {entry["name"] for entry in self.manifest["features"]["tests"]["dependencies"]}
        self.assertEqual(tests, {"gtest", "benchmark"})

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

    def test_tests_the_libraries_and_makes_the_installer(self):
        self.assertIn("ctest --preset windows-msvc-core", self.commands)
        self.assertRegex(self.commands, r"cmake --build --preset windows-msvc-release --target installer")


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
            # an absolute input such as "/check/..." would be taken for "/c".
            result = subprocess.run([rc, "-no-preprocess", "-fo", str(compiled), "dormelo-decoder-tool.rc"],
                                    cwd=BUILD / "packaging", capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            entries = resources(compiled.read_bytes())
        types = [entry[0] for entry in entries]
        self.assertIn(self.RT_GROUP_ICON, types, "no icon")
        strings = version_strings(next(entry[2] for entry in entries if entry[0] == self.RT_VERSION))

        main = (SOURCE / "src/app/main.cpp").read_text(encoding="utf-8")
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


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
