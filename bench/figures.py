#!/usr/bin/env python3
"""The figures that the benchmark scripts print (bench/driver.hpp does the same for the drivers).

From a script:
  figures.py compare <hyperfine json> <i> <j>    "<mean i / mean j>: <mean i> s against <mean j> s",
                                                 commands counted from 0 in hyperfine's order
From Python (sys.path holding bench/): hyperfine_mean and compared.
"""
import json
import sys


def hyperfine_mean(path, n):
    with open(path) as exported:
        return json.load(exported)["results"][int(n)]["mean"]


def compared(ours, theirs):
    return f"{ours / theirs:.3f}: {ours:.3f} s against {theirs:.3f} s"


def main(args):
    if len(args) == 4 and args[0] == "compare":
        print(compared(hyperfine_mean(args[1], args[2]), hyperfine_mean(args[1], args[3])))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
