"""Writes the benchmark's served files and the lists that describe them.

Usage: make_files.py <assets index> <count> <www folder> <target folder> <base url> <out folder>
Files get random content of the sizes of the index's first <count> objects and live under
objects/<first two hex digits>/<sha1>, as asset objects do.
"""
import hashlib
import json
import os
import sys


def main() -> None:
    index, count, www, target, base, out = sys.argv[1:7]
    with open(index, encoding="utf-8") as f:
        objects = list(json.load(f)["objects"].values())[: int(count)]
    with open(os.path.join(out, "list.tsv"), "w") as tsv, \
            open(os.path.join(out, "aria2.txt"), "w") as aria, \
            open(os.path.join(out, "curl.txt"), "w") as curl, \
            open(os.path.join(out, "sums.sha1"), "w") as sums:
        for number, obj in enumerate(objects):
            body = os.urandom(obj["size"])
            sha1 = hashlib.sha1(body).hexdigest()
            # The index repeats some objects; a running number keeps every file distinct.
            rel = f"objects/{sha1[:2]}/{sha1}-{number}"
            os.makedirs(os.path.join(www, os.path.dirname(rel)), exist_ok=True)
            with open(os.path.join(www, rel), "wb") as f:
                f.write(body)
            url = f"{base}/{rel}"
            dest = os.path.join(target, rel)
            tsv.write(f"{url}\t{dest}\t{sha1}\t{obj['size']}\n")
            aria.write(f"{url}\n  dir={os.path.dirname(dest)}\n  out={os.path.basename(dest)}\n"
                       f"  checksum=sha-1={sha1}\n")
            curl.write(f'url = "{url}"\noutput = "{dest}"\n')
            sums.write(f"{sha1}  {dest}\n")


if __name__ == "__main__":
    main()
