#!/usr/bin/env python3
"""The cost of a page fault on this machine, the figure that decides whether
mapping files or reading them is cheaper (the catalogue measures both ways
itself at run time; this shows why).

Touches every 4 KiB page of fresh memory once (each touch a fault), then
again (no faults), and takes the difference per page: for anonymous memory
(huge pages turned off for it) and for a mapped file that is in the page
cache (the kernel maps up to 16 neighbouring pages per fault there, so the
cost is per page, not per fault). Medians of BENCH_RUNS rounds (default 5)
with their spread.

    python3 bench/page_faults.py
"""
import mmap
import os
import statistics
import tempfile
import time

PAGE = mmap.PAGESIZE
SIZE = 64 * 1024 * 1024
RUNS = int(os.environ.get("BENCH_RUNS", "5"))


def touch(view):
    started = time.perf_counter_ns()
    for offset in range(0, len(view), PAGE):
        view[offset]
    return time.perf_counter_ns() - started


def per_page(make):
    """Nanoseconds per page: first touch minus second touch."""
    costs = []
    for _ in range(RUNS):
        mapping = make()
        first = touch(mapping)
        again = touch(mapping)
        mapping.close()
        costs.append((first - again) / (SIZE // PAGE))
    return costs


def anonymous():
    mapping = mmap.mmap(-1, SIZE, flags=mmap.MAP_PRIVATE | mmap.MAP_ANONYMOUS)
    if hasattr(mmap, "MADV_NOHUGEPAGE"):
        mapping.madvise(mmap.MADV_NOHUGEPAGE)
    return mapping


def main():
    with tempfile.NamedTemporaryFile(dir=os.environ.get("TMPDIR")) as file:
        file.write(os.urandom(SIZE))
        file.flush()
        with open(file.name, "rb") as cached:  # into the page cache
            while cached.read(1 << 20):
                pass
        def mapped_file():
            return mmap.mmap(file.fileno(), SIZE, prot=mmap.PROT_READ)
        for name, make in (("anonymous memory, first touch", anonymous),
                           ("mapped file in the page cache", mapped_file)):
            costs = per_page(make)
            print(f"{name}: {statistics.median(costs) / 1000:.2f} µs per 4 KiB page "
                  f"({min(costs) / 1000:.2f}-{max(costs) / 1000:.2f}), median of {RUNS}")


main()
