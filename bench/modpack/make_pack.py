#!/usr/bin/env python3
"""Writes a 500-file modpack in two versions that differ in 10 files.

Usage: make_pack.py <www folder> <base URL> <work folder>
Serves v1/ and v2/ below the www folder; writes manifest-v1.json, manifest-v2.json and
sums-v2.sha256 (paths relative to the instance's game folder) into the work folder.
"""
import hashlib
import json
import os
import random
import sys

FILES = 500
CHANGED = 10

www, base, work = sys.argv[1], sys.argv[2].rstrip("/"), sys.argv[3]
rng = random.Random(20240501)


def body(index, version):
    # Sizes like a modpack's: mostly small configs and mods, a few large jars.
    size = rng.choice([2_000, 20_000, 60_000, 200_000, 1_500_000]) if version == 1 else len(bodies[index])
    seed = f"{index}:{version}".encode()
    block = hashlib.sha256(seed).digest() * 64
    return (block * (size // len(block) + 1))[:size]


bodies = {}
paths = []
for i in range(FILES):
    folder = "mods" if i % 3 else "config"
    paths.append(f"{folder}/file-{i:03}.{'jar' if folder == 'mods' else 'toml'}")
    bodies[i] = body(i, 1)

changed = set(rng.sample(range(FILES), CHANGED))
versions = {1: dict(bodies), 2: {i: (body(i, 2) if i in changed else bodies[i]) for i in range(FILES)}}

for version, content in versions.items():
    files = []
    for i in range(FILES):
        served = f"v{version}/{paths[i]}"
        os.makedirs(os.path.dirname(os.path.join(www, served)), exist_ok=True)
        with open(os.path.join(www, served), "wb") as out:
            out.write(content[i])
        files.append({"path": paths[i], "url": f"{base}/{served}", "sha256": hashlib.sha256(content[i]).hexdigest(),
                      "size": len(content[i])})
    manifest = {"format": 1, "modpack": "bench", "version": f"{version}.0.0", "minecraft": "1.20.1",
                "loader": {"kind": "fabric", "version": "0.16.9"}, "files": files}
    with open(os.path.join(work, f"manifest-v{version}.json"), "w") as out:
        json.dump(manifest, out)

with open(os.path.join(work, "sums-v2.sha256"), "w") as out:
    for i in range(FILES):
        out.write(f"{hashlib.sha256(versions[2][i]).hexdigest()}  {paths[i]}\n")
