#!/usr/bin/env python3
"""Checks the export table of the built runtime library (Pelmora.dll) without running it.

The plain functions must be exported by ordinal only (no name), each twice (n and n + 14 point at
the same code), 2528 once; the module procedure calls must still be absent; the only names must be
the four context definitions, exactly as their legacy decoration spells them (no leading
underscore, no "@N" argument-size suffix of a __stdcall symbol), at numbers outside the runtime
interface's range 2493-2528. Exits 1 and says what differs.
"""
import struct
import sys

FIRST_SET = [2497, 2498, 2499, 2500, 2501, 2502, 2503, 2508, 2509, 2510]
SINGLE = [2528]
NAMES = {
    "?DefineAccountContext@@YAXXZ",
    "?DefineCalcContext@@YAXXZ",
    "?DefineGeneralContext@@YAXXZ",
    "?DefineTradeContext@@YAXXZ",
}


def read_exports(path):
    data = open(path, "rb").read()
    if data[:2] != b"MZ":
        raise ValueError("not a PE file")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError("no PE signature")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    directories = optional + (96 if magic == 0x10B else 112)
    export_rva, _ = struct.unpack_from("<II", data, directories)
    section_table = optional + optional_size
    section_list = []
    for i in range(sections):
        at = section_table + 40 * i
        size, rva, raw_size, raw = struct.unpack_from("<IIII", data, at + 8)
        section_list.append((rva, max(size, raw_size), raw))

    def offset(rva):
        for start, size, raw in section_list:
            if start <= rva < start + size:
                return raw + rva - start
        raise ValueError("address 0x%x outside the sections" % rva)

    if export_rva == 0:
        return machine, {}, {}
    at = offset(export_rva)
    base, functions, names, functions_rva, names_rva, ordinals_rva = struct.unpack_from(
        "<IIIIII", data, at + 16)
    addresses = {}
    for i in range(functions):
        rva = struct.unpack_from("<I", data, offset(functions_rva) + 4 * i)[0]
        if rva != 0:
            addresses[base + i] = rva
    named = {}
    for i in range(names):
        name_rva = struct.unpack_from("<I", data, offset(names_rva) + 4 * i)[0]
        index = struct.unpack_from("<H", data, offset(ordinals_rva) + 2 * i)[0]
        start = offset(name_rva)
        name = data[start:data.index(b"\0", start)].decode("ascii", "replace")
        named[name] = base + index
    return machine, addresses, named


def main():
    path = sys.argv[1]
    machine, addresses, named = read_exports(path)
    problems = []
    expected = set(FIRST_SET) | {n + 14 for n in FIRST_SET} | set(SINGLE)
    for ordinal in sorted(expected):
        if ordinal not in addresses:
            problems.append("ordinal %d is missing" % ordinal)
    for n in FIRST_SET:
        if n in addresses and n + 14 in addresses and addresses[n] != addresses[n + 14]:
            problems.append("ordinals %d and %d are different functions" % (n, n + 14))
    name_ordinals = set(named.values())
    for ordinal in sorted(set(addresses) - expected - name_ordinals):
        problems.append("ordinal %d is exported but is not part of the interface" % ordinal)
    for name, ordinal in sorted(named.items()):
        if name not in NAMES:
            problems.append("unexpected exported name %r (ordinal %d)" % (name, ordinal))
        if 2493 <= ordinal <= 2528:
            problems.append("the name %r takes ordinal %d of the runtime interface" % (name, ordinal))
    for name in sorted(NAMES - set(named)):
        problems.append("name %r is missing" % name)
    if problems:
        print("%s: export table differs from the runtime library's interface:" % path)
        for problem in problems:
            print("  " + problem)
        return 1
    kind = {0x14C: "i386", 0x8664: "x86-64"}.get(machine, hex(machine))
    print("%s: %d ordinals and %d names as expected (%s)" % (path, len(expected), len(NAMES), kind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
