#!/usr/bin/env python3
"""packaging/windows/check_imports.py over install trees of PE files made here: the libraries an
installed Windows program imports must lie in the tree or be Windows' own.

    check_imports_test.py SOURCE_DIR
"""
import pathlib
import struct
import subprocess
import sys
import tempfile
import unittest

SOURCE = pathlib.Path(sys.argv[1])
SCRIPT = SOURCE / "packaging/windows/check_imports.py"
sys.path.insert(0, str(SCRIPT.parent))
import check_imports  # noqa: E402

SECTION_ADDRESS = 0x1000
SECTION_OFFSET = 0x200


def portable_executable(imported=(), delay_loaded=()):
    """A minimal x64 PE image whose one section holds its import and delay-load tables."""
    names = b""
    name_rvas = []
    table_size = 20 * (len(imported) + 1) + 32 * (len(delay_loaded) + 1)
    empty_thunks = SECTION_ADDRESS + table_size  # one zero entry: no functions named
    names_start = table_size + 8
    for name in list(imported) + list(delay_loaded):
        name_rvas.append(SECTION_ADDRESS + names_start + len(names))
        names += name.encode() + b"\0"
    section = b"".join(struct.pack("<IIIII", empty_thunks, 0, 0, rva, empty_thunks)
                       for rva in name_rvas[:len(imported)]) + bytes(20)
    delay_table = SECTION_ADDRESS + len(section)
    section += b"".join(struct.pack("<8I", 1, rva, 0, empty_thunks, empty_thunks, 0, 0, 0)
                        for rva in name_rvas[len(imported):]) + bytes(32)
    section += bytes(8) + names
    optional = bytearray(240)
    struct.pack_into("<H", optional, 0, 0x20B)
    struct.pack_into("<I", optional, 108, 16)
    struct.pack_into("<II", optional, 112 + 8, SECTION_ADDRESS, 20 * (len(imported) + 1))
    if delay_loaded:
        struct.pack_into("<II", optional, 112 + 8 * 13, delay_table, 32 * (len(delay_loaded) + 1))
    header = bytearray(64)
    header[:2] = b"MZ"
    struct.pack_into("<I", header, 0x3C, 64)
    header += b"PE\0\0" + struct.pack("<HHIIIHH", 0x8664, 1, 0, 0, 0, len(optional), 0x2022) + optional
    header += struct.pack("<8sIIII12xI", b".idata", len(section), SECTION_ADDRESS, len(section), SECTION_OFFSET,
                          0xC0000040)
    return bytes(header.ljust(SECTION_OFFSET, b"\0")) + section


class Imports(unittest.TestCase):
    def test_reads_direct_and_delay_loaded_imports_in_order(self):
        image = portable_executable(["Qt6Core.dll", "KERNEL32.dll"], ["dwmapi.dll"])
        self.assertEqual(check_imports.imports(image), ["Qt6Core.dll", "KERNEL32.dll", "dwmapi.dll"])
        self.assertEqual(check_imports.imports(portable_executable()), [])

    def test_refuses_what_is_no_pe_image(self):
        for name, data in [("an ELF file", b"\x7fELF" + bytes(200)), ("MZ without PE", b"MZ" + bytes(200))]:
            with self.subTest(name), self.assertRaises(check_imports.NotPortableExecutable):
                check_imports.imports(data)


class InstallTree(unittest.TestCase):
    """The program, Qt, the C++ runtime and an image plugin, as windeployqt and CMake lay them out."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.root = pathlib.Path(self.folder.name) / "stage"
        self.system = pathlib.Path(self.folder.name) / "System32"
        for name in ("KERNEL32.dll", "USER32.dll", "dwmapi.dll", "msvcp140.dll", "vcruntime140.dll"):
            self.put(self.system / name)
        self.put(self.root / "dormelo-decoder-tool.exe",
                 ["Qt6Core.dll", "MSVCP140.dll", "VCRUNTIME140.dll", "KERNEL32.dll",
                  "api-ms-win-crt-runtime-l1-1-0.dll"])
        self.put(self.root / "Qt6Core.dll", ["kernel32.dll", "USER32.dll"])
        self.put(self.root / "msvcp140.dll", ["VCRUNTIME140.dll"])
        self.put(self.root / "vcruntime140.dll", ["KERNEL32.dll"])
        self.put(self.root / "imageformats/qjpeg.dll", ["Qt6Core.dll", "jpeg62.dll"], ["dwmapi.dll"])
        self.put(self.root / "jpeg62.dll", ["KERNEL32.dll"])

    def tearDown(self):
        self.folder.cleanup()

    def put(self, path, imported=(), delay_loaded=()):
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(portable_executable(imported, delay_loaded))

    def missing(self):
        return check_imports.problems(self.root, [self.system])

    def test_what_the_installed_program_would_not_find(self):
        cases = [
            ("complete", lambda: None, []),
            ("plugin's library not deployed", lambda: (self.root / "jpeg62.dll").unlink(),
             [("imageformats/qjpeg.dll", "jpeg62.dll")]),
            ("C++ runtime only on the build machine", lambda: (self.root / "msvcp140.dll").unlink(),
             [("dormelo-decoder-tool.exe", "MSVCP140.dll")]),
            ("delay-loaded library missing",
             lambda: self.put(self.root / "imageformats/qjpeg.dll", ["Qt6Core.dll", "jpeg62.dll"], ["libwebp.dll"]),
             [("imageformats/qjpeg.dll", "libwebp.dll")]),
            # Windows does not search the plugin's own folder for the libraries the plugin needs.
            ("library only beside the plugin that needs it", lambda: (
                self.put(self.root / "imageformats/qjpeg.dll", ["Qt6Core.dll", "turbojpeg.dll"]),
                self.put(self.root / "imageformats/turbojpeg.dll", ["KERNEL32.dll"])),
             [("imageformats/qjpeg.dll", "turbojpeg.dll")]),
        ]
        for name, change, expected in cases:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                change()
                self.assertEqual(self.missing(), expected)

    def test_command_line_names_what_is_missing_and_fails(self):
        (self.root / "jpeg62.dll").unlink()
        result = subprocess.run([sys.executable, str(SCRIPT), str(self.root), "--system-dir", str(self.system),
                                 "--list"], capture_output=True, text=True)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("imageformats/qjpeg.dll: Qt6Core.dll, jpeg62.dll, dwmapi.dll", result.stdout)
        self.assertIn("missing: imageformats/qjpeg.dll needs jpeg62.dll", result.stdout)
        self.put(self.root / "jpeg62.dll", ["KERNEL32.dll"])
        result = subprocess.run([sys.executable, str(SCRIPT), str(self.root), "--system-dir", str(self.system)],
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
