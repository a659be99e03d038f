#!/usr/bin/env python3
"""Checks that an installed Windows program finds every library it needs.

    check_imports.py FOLDER [--system-dir DIR]... [--list]

Reads the import table (and delay-load table) of every .exe and .dll under FOLDER and fails,
naming the importer and the library, when an imported library is neither in FOLDER itself (beside
the program) nor a library of Windows (an API set, or a file in one of the --system-dir folders).
A library beside a plugin that imports it does not count: Windows looks for the libraries of a
loaded library in the program's folder, the system folders and PATH (the standard search order,
which Qt's plugin loader keeps), not in that library's own folder.
The C++ runtime counts as missing even where the build machine has it in System32: a physician's
machine need not. --list prints every file's imports.

The PE format is read here rather than through dumpbin or objdump, so that the same check runs on
any machine with Python, and its tests can run on Linux.
"""
import argparse
import pathlib
import struct
import sys

# Microsoft's redistributable C++ runtime: installed with Visual Studio, not with Windows.
REDISTRIBUTABLE = ("msvcp140", "vcruntime140", "concrt140", "vccorlib140")
IMPORT_DIRECTORY = 1
DELAY_IMPORT_DIRECTORY = 13


class NotPortableExecutable(ValueError):
    pass


def _c_string(data, offset):
    end = data.index(b"\0", offset)
    return data[offset:end].decode("ascii")


def imports(data):
    """Names of the libraries a PE image imports, directly or delay-loaded, in table order."""
    if data[:2] != b"MZ":
        raise NotPortableExecutable("no MZ header")
    (pe,) = struct.unpack_from("<I", data, 0x3C)
    if data[pe:pe + 4] != b"PE\0\0":
        raise NotPortableExecutable("no PE signature")
    sections_count, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    (magic,) = struct.unpack_from("<H", data, optional)
    if magic not in (0x10B, 0x20B):
        raise NotPortableExecutable(f"unknown optional header 0x{magic:x}")
    directories = optional + (96 if magic == 0x10B else 112)
    (directories_count,) = struct.unpack_from("<I", data, directories - 4)
    sections = []
    for index in range(sections_count):
        virtual_size, address, raw_size, raw_offset = struct.unpack_from("<IIII", data,
                                                                         optional + optional_size + 40 * index + 8)
        sections.append((address, max(virtual_size, raw_size), raw_offset))

    def offset_of(rva):
        for address, size, raw_offset in sections:
            if address <= rva < address + size:
                return rva - address + raw_offset
        raise NotPortableExecutable(f"address 0x{rva:x} lies in no section")

    def directory(index):
        if index >= directories_count:
            return 0
        (rva,) = struct.unpack_from("<I", data, directories + 8 * index)
        return rva

    names = []
    table = directory(IMPORT_DIRECTORY)
    while table:
        entry = offset_of(table)
        original_thunk, name, first_thunk = struct.unpack_from("<I8xII", data, entry)
        if not (original_thunk or name or first_thunk):
            break
        names.append(_c_string(data, offset_of(name)))
        table += 20
    table = directory(DELAY_IMPORT_DIRECTORY)
    while table:
        entry = offset_of(table)
        attributes, name = struct.unpack_from("<II", data, entry)
        if not name:
            break
        names.append(_c_string(data, offset_of(name)))
        table += 32
    return names


def is_api_set(name):
    return name.startswith(("api-ms-", "ext-ms-"))


def problems(folder, system_dirs, listing=None):
    """(importer, library) for every import that the installed program would not find."""
    folder = pathlib.Path(folder)
    binaries = sorted(path for path in folder.rglob("*") if path.suffix.lower() in (".exe", ".dll") and path.is_file())
    beside_program = {path.name.lower() for path in folder.iterdir()}
    system = set()
    for directory in system_dirs:
        system |= {path.name.lower() for path in pathlib.Path(directory).iterdir()}
    system = {name for name in system if not name.startswith(REDISTRIBUTABLE)}
    found = []
    for binary in binaries:
        relative = binary.relative_to(folder).as_posix()
        needed = imports(binary.read_bytes())
        if listing is not None:
            listing.append(f"{relative}: {', '.join(needed) or '-'}")
        for name in needed:
            lower = name.lower()
            if not (is_api_set(lower) or lower in beside_program or lower in system):
                found.append((relative, name))
    return found


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("folder")
    parser.add_argument("--system-dir", action="append", default=[])
    parser.add_argument("--list", action="store_true")
    options = parser.parse_args(argv)
    listing = [] if options.list else None
    missing = problems(options.folder, options.system_dir, listing)
    for line in listing or []:
        print(line)
    for importer, library in missing:
        print(f"missing: {importer} needs {library}")
    print(f"check_imports: {len(missing)} missing librar{'y' if len(missing) == 1 else 'ies'}")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
