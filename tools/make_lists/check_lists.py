# SPDX-License-Identifier: GPL-3.0-or-later
"""Check the generated lists: sizes, file format, no family in two level
lists, no form in two families of one list, every level form in the master
list.  Exit status 1 and a message per fault when something is wrong."""

import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
LISTS = os.path.join(HERE, "..", "..", "src", "to_include", "lists")
LEVELS = (("ref_lists/1_gsl_1st_1000.txt", 1000),
          ("ref_lists/2_gsl_2nd_1000.txt", 1000),
          ("ref_lists/3_awl_570.txt", 570))
FORM = re.compile(r"^[a-z]+$")


def read(path, faults):
    with open(path, "rb") as f:
        raw = f.read()
    name = os.path.relpath(path, LISTS)
    if raw.startswith(b"\xef\xbb\xbf"):
        faults.append(name + ": BOM")
    if b"\r" in raw:
        faults.append(name + ": CR in line endings")
    if not raw.endswith(b"\n"):
        faults.append(name + ": no final LF")
    text = raw.decode("utf-8")
    rows = []
    for n, line in enumerate(text.split("\n")[:-1], 1):
        fields = line.split("\t")
        if line == "" or "" in fields:
            faults.append("%s:%d: blank line or empty field" % (name, n))
        for f in fields:
            if f and not FORM.match(f):
                faults.append("%s:%d: bad form %r" % (name, n, f))
        if len(set(fields)) != len(fields):
            faults.append("%s:%d: form repeated in line" % (name, n))
        rows.append(fields)
    return rows


def unique_forms(name, rows, faults):
    seen = {}
    for fields in rows:
        for f in fields:
            if f in seen and seen[f] != fields[0]:
                faults.append("%s: %r in families %r and %r"
                              % (name, f, seen[f], fields[0]))
            seen[f] = fields[0]
    return seen


def main(lists=LISTS):
    faults = []
    heads = {}
    level_forms = set()
    for name, size in LEVELS:
        rows = read(os.path.join(lists, name), faults)
        if len(rows) != size:
            faults.append("%s: %d families, want %d" % (name, len(rows), size))
        for fields in rows:
            h = fields[0]
            if len(h) == 1 and h not in ("a", "i"):
                faults.append("%s: single-letter headword %r" % (name, h))
            if h in heads:
                faults.append("%s: family %r also in %s" % (name, h, heads[h]))
            heads[h] = name
        level_forms |= set(unique_forms(name, rows, faults))
    master = read(os.path.join(lists, "master_list.txt"), faults)
    mforms = unique_forms("master_list.txt", master, faults)
    mheads = {r[0] for r in master}
    for h in heads:
        if h not in mheads:
            faults.append("master_list.txt: lacks family %r" % h)
    for f in sorted(level_forms - set(mforms)):
        faults.append("master_list.txt: lacks level form %r" % f)
    ignore = read(os.path.join(lists, "ignore_list.txt"), faults)
    if any(len(r) != 1 for r in ignore):
        faults.append("ignore_list.txt: more than one word on a line")
    if not os.path.isfile(os.path.join(lists, "tar_files", ".gitkeep")):
        faults.append("tar_files/.gitkeep missing")
    for f in faults:
        print(f)
    counts = []
    for name, _ in LEVELS + (("master_list.txt", 0),):
        rows = read(os.path.join(lists, name), [])
        counts.append("%s: %d families, %d forms"
                      % (name, len(rows), sum(len(r) for r in rows)))
    print("\n".join(counts))
    print("ignore_list.txt: %d words" % len(ignore))
    print("OK" if not faults else "%d fault(s)" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
