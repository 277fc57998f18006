#!/usr/bin/python3
"""Checks that the unity build of the libraries binds every name as the
file-by-file build does.

What it proves. The libraries (qv_engine, signal_processing, desktop) build
as unity batches: several .cpp files share one translation unit, so a file
sees the file-local helpers, using-declarations and macros of the files
before it. A helper of the same name with another signature would join an
overload set and could be chosen silently. This tool compares, for every
function and variable of the libraries, the set of things its code refers
to -- the functions it calls, the variables it reads, the string literals
and floating-point constants it loads -- between a build without unity
batches and a build with all of a library's files in one batch. Helpers of
the unnamed namespace mangle the same in both builds, so equal sets mean
that no call, variable or constant was bound differently. With every file of
a library in one batch, each file sees the most other files it can; the
batches of the normal build see a subset of them.

How to run it (Debian's /usr/bin/python3, standard library only; binutils'
objdump):

  cmake -S . -B /tmp/chk_off -G Ninja -DCMAKE_BUILD_TYPE=Debug \\
      -DZENTHO_LIBRARY_UNITY_BUILD=OFF \\
      -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections"
  cmake -S . -B /tmp/chk_on -G Ninja -DCMAKE_BUILD_TYPE=Debug \\
      -DZENTHO_LIBRARY_UNITY_BUILD=ON -DZENTHO_LIBRARY_UNITY_BATCH_SIZE=0 \\
      -DCMAKE_CXX_FLAGS="-ffunction-sections -fdata-sections"
  ninja -C /tmp/chk_off qv_engine signal_processing desktop
  ninja -C /tmp/chk_on qv_engine signal_processing desktop
  tools/unity/check_unity.py /tmp/chk_off /tmp/chk_on

Both builds are at -O0 (Debug), so nothing is inlined or folded away, and
with one section per function and per variable every reference between them
is a relocation that names its target. The tool prints what differs and
exits with 1 when anything does, 0 when both builds agree. It is a
developer's tool, not a test of CI.
"""

import collections
import os
import re
import subprocess
import sys

LIBRARIES = [
    "qv-engine/libqv_engine.a",
    "signal-processing/libsignal_processing.a",
    "desktop/libdesktop.a",
]

# Sections whose relocations are no reference of the program's code.
SKIPPED_SECTIONS = (".debug", ".eh_frame", ".init_array", ".fini_array", ".note", ".comment",
                    ".group", ".gcc_except_table")
# Per-translation-unit functions: their names follow the file, so all of
# them together are compared as one.
STATIC_INIT = re.compile(r"^(_GLOBAL__sub_[ID]_|_Z41__static_initialization_and_destruction_0ii$)")
PC_RELATIVE = {"R_X86_64_PC32", "R_X86_64_PLT32", "R_X86_64_GOTPCREL", "R_X86_64_GOTPCRELX",
               "R_X86_64_REX_GOTPCRELX", "R_X86_64_GOTTPOFF", "R_X86_64_TLSGD", "R_X86_64_TLSLD"}
ENTITY_SECTION = re.compile(r"^\.(?:data\.rel\.ro\.local|data\.rel\.ro|data\.rel\.local|data\.rel|"
                            r"text\.startup|text\.unlikely|text\.hot|text|rodata|data|bss|tdata|"
                            r"tbss)\.(.+)$")
# The complete-object and base-object forms of a constructor or destructor
# share one body, emitted under either name.
STRUCTOR = re.compile(r"([CD])[12](?=[EI])")
# What only the exception cleanup of a function refers to: a unity batch
# sees more callees' bodies, finds more of them unable to throw and so
# needs fewer cleanups.
CLEANUP = re.compile(r"^(_Unwind_Resume|__cxa_\w+|_ZdlPv\w*|_ZdaPv\w*|_ZSt9terminatev|.*D\*Ev)$")
MEMBER_HEADER = re.compile(r"^(?:In archive .*:\n)?(\S+):\s+file format ")


def run(args, sections_may_be_missing=False):
    done = subprocess.run(args, capture_output=True, text=True)
    # objdump -j fails when some named section is in no member at all.
    if done.returncode != 0 and not (sections_may_be_missing and done.stdout):
        sys.exit(f"{' '.join(args)} failed: {done.stderr.strip()}")
    return done.stdout


def entity_of_section(name):
    """The function or variable a section holds alone, or None."""
    m = ENTITY_SECTION.match(name)
    if m and not name.startswith(".rodata.str") and not name.startswith(".rodata.cst"):
        return m.group(1)
    return None


def normal(entity):
    if STATIC_INIT.match(entity):
        return "<static initialisation>"
    return STRUCTOR.sub(r"\1*", entity)


def section_bytes(archive):
    """Contents of the literal sections, per archive member (in order)."""
    out = run(["objdump", "-s", "-j", ".rodata.str1.1", "-j", ".rodata.str1.8", "-j", ".rodata.str1.16",
               "-j", ".rodata.str1.32", "-j", ".rodata.str2.2", "-j", ".rodata.str4.4", "-j", ".rodata.cst4",
               "-j", ".rodata.cst8", "-j", ".rodata.cst16", "-j", ".rodata.cst32", archive],
              sections_may_be_missing=True)
    members = []
    current = None
    section = None
    for line in out.splitlines():
        if MEMBER_HEADER.match(line):
            current = {}
            members.append(current)
            section = None
            continue
        m = re.match(r"^Contents of section (\S+):$", line)
        if m:
            section = m.group(1)
            current[section] = bytearray()
            continue
        m = re.match(r"^ ([0-9a-f]+) ((?:[0-9a-f]{2,8} ?){1,4})", line)
        if m and section is not None:
            current[section].extend(bytes.fromhex(m.group(2).replace(" ", "")))
    return members


def literal(data, section, offset):
    """The string or constant a reference into a literal section loads."""
    if section.startswith(".rodata.cst"):
        size = int(section[len(".rodata.cst"):])
        return "const:" + data[offset:offset + size].hex()
    unit = int(section.split(".")[2][3:])  # .rodata.strN.A: N bytes a character
    end = offset
    while end + unit <= len(data) and data[end:end + unit] != b"\0" * unit:
        end += unit
    return "text:" + repr(bytes(data[offset:end]))


def references(archive):
    """Entity -> set of referenced entities, literals and constants."""
    contents = section_bytes(archive)
    out = run(["objdump", "-r", "-w", archive])
    refs = collections.defaultdict(set)
    member = -1
    source = None
    for line in out.splitlines():
        if MEMBER_HEADER.match(line):
            member += 1
            source = None
            continue
        m = re.match(r"^RELOCATION RECORDS FOR \[(\S+)\]:$", line)
        if m:
            name = m.group(1)
            if name.startswith(SKIPPED_SECTIONS):
                source = None
            else:
                source = normal(entity_of_section(name) or name)
                refs.setdefault(source, set())
            continue
        if source is None:
            continue
        m = re.match(r"^([0-9a-f]+)\s+(R_X86_64_\w+)\s+(\S+)$", line)
        if not m:
            continue
        kind, value = m.group(2), m.group(3)
        am = re.match(r"^(.*?)(?:([+-])0x([0-9a-f]+))?$", value)
        target, sign, magnitude = am.group(1), am.group(2), am.group(3)
        addend = int(magnitude, 16) * (-1 if sign == "-" else 1) if magnitude else 0
        if target.startswith(".rodata.str") or target.startswith(".rodata.cst"):
            offset = addend + (4 if kind in PC_RELATIVE else 0)
            data = contents[member].get(target, b"") if member < len(contents) else b""
            refs[source].add(literal(data, target, offset))
        elif target.startswith("."):
            refs[source].add(normal(entity_of_section(target) or target))
        else:
            refs[source].add(normal(target))
    return refs


def objects(archive):
    """The variables (data symbols) of an archive."""
    names = set()
    for line in run(["objdump", "-t", "-w", archive]).splitlines():
        m = re.match(r"^[0-9a-f]+ .{6}O\s+\S+\s+[0-9a-f]+\s+(?:\.hidden\s+)?(\S+)$", line)
        if m:
            names.add(normal(m.group(1)))
    return names


def compare(plain_dir, unity_dir):
    failures = 0
    for lib in LIBRARIES:
        plain_lib = os.path.join(plain_dir, lib)
        unity_lib = os.path.join(unity_dir, lib)
        for path in (plain_lib, unity_lib):
            if not os.path.exists(path):
                sys.exit(f"missing {path}: build the libraries first")
        plain = references(plain_lib)
        unity = references(unity_lib)
        variables = objects(plain_lib) | objects(unity_lib)
        bound_apart = []  # references the unity build makes and the other does not
        dropped = []      # references only the build without unity makes
        tolerated = 0
        for e in sorted(set(plain) | set(unity)):
            added = unity.get(e, set()) - plain.get(e, set())
            removed = plain.get(e, set()) - unity.get(e, set())
            if added:
                bound_apart.append((e, added, removed))
                continue
            # A removal alone is a cleanup no longer needed, or a constant
            # variable whose value the batch sees and uses directly.
            unexplained = {r for r in removed if not CLEANUP.match(r) and r not in variables}
            if unexplained:
                dropped.append((e, unexplained))
            elif removed:
                tolerated += 1
        print(f"{lib}: {len(set(plain) | set(unity))} functions and variables compared; "
              f"{len(bound_apart)} refer to something else with unity, {len(dropped)} refer to less, "
              f"{tolerated} need fewer exception cleanups or read a constant directly")
        for e, added, removed in bound_apart:
            print(f"  {e}")
            for r in sorted(removed):
                print(f"    - {r}")
            for r in sorted(added):
                print(f"    + {r}")
        for e, removed in dropped:
            print(f"  {e}")
            for r in sorted(removed):
                print(f"    - {r}")
        failures += len(bound_apart) + len(dropped)
    return failures


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    failures = compare(sys.argv[1], sys.argv[2])
    print("the two builds bind every reference alike" if failures == 0
          else f"{failures} functions or variables bound differently")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
