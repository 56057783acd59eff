#!/usr/bin/env python3
"""Compiles (syntax and templates only, no code) with clang the sources of the fuzz programs.

scripts/fuzz builds them with clang, which rejects some code that gcc accepts (a class member of
a type still incomplete where a template needs it, for one); this check finds such code in every
build, whichever compiler makes it.

  check_clang_compiles.py COMPILE_COMMANDS CLANGXX SOURCE_DIR FOLDER... [--except FOLDER...]
                          [--shard K/N] [--jobs J]

Takes each file of compile_commands.json under one of the FOLDERs of SOURCE_DIR (but not under
an --except one) with its flags, compiles it with CLANGXX -fsyntax-only, J at a time (default:
every core), and fails listing clang's errors per file.

With --shard K/N only the K-th (from 1) of N shares of those files is compiled: the files, in the
order of their paths, are dealt out in turn. N checks of one share each cover every file once,
and each stays short on a loaded machine, where the whole would outlast a test's time-out.
"""
import concurrent.futures
import json
import os
import shlex
import subprocess
import sys


def selected(path, source_dir, folders, excluded):
    rel = os.path.relpath(path, source_dir)
    inside = lambda names: any(rel.startswith(name.rstrip("/") + "/") for name in names)
    return inside(folders) and not inside(excluded)


def clang_command(entry, clangxx):
    args = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
    first_flag = next(i for i, a in enumerate(args) if a.startswith("-"))
    flags = args[first_flag:]
    kept, skip = [], False
    for a in flags:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif a != "-c" and a != entry["file"]:
            kept.append(a)
    return [clangxx, *kept, "-fsyntax-only", entry["file"]]


def option(rest, name):
    """The value of option name in rest, removing both; None when it is not there."""
    if name not in rest:
        return None
    at = rest.index(name)
    if at + 1 >= len(rest):
        sys.exit(f"{name} needs a value\n{__doc__}")
    value = rest[at + 1]
    del rest[at : at + 2]
    return value


def main(argv):
    if len(argv) < 5:
        sys.exit(__doc__)
    commands, clangxx, source_dir = argv[1:4]
    rest = argv[4:]
    shard = option(rest, "--shard")
    jobs = int(option(rest, "--jobs") or os.cpu_count() or 2)
    folders = rest[: rest.index("--except")] if "--except" in rest else rest
    excluded = rest[rest.index("--except") + 1 :] if "--except" in rest else []
    with open(commands) as f:
        entries = [e for e in json.load(f) if selected(e["file"], source_dir, folders, excluded)]
    if not entries:
        sys.exit(f"no sources of {' '.join(folders)} in {commands}")
    if shard:
        index, count = (int(n) for n in shard.split("/"))
        if not 1 <= index <= count:
            sys.exit(f"--shard {shard}: K must lie from 1 to N")
        entries = sorted(entries, key=lambda e: e["file"])[index - 1 :: count]
        if not entries:
            print(f"no file falls to share {shard}")
            return 0

    def compile_one(entry):
        done = subprocess.run(clang_command(entry, clangxx), cwd=entry["directory"],
                              capture_output=True, text=True)
        return entry["file"], done.returncode, done.stderr

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max(1, jobs)) as pool:
        for path, code, errors in pool.map(compile_one, entries):
            if code != 0:
                failed += 1
                print(f"== {os.path.relpath(path, source_dir)}\n{errors}")
    print(f"{len(entries) - failed} of {len(entries)} files compile with {clangxx}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
