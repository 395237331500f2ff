"""Writes the served files of one game version and the download list of the same files.

Usage: make_version.py <version document> <assets index> <count> <www folder> <base url> <out folder>
The version document's libraries that apply on Linux, its game jar and the first <count> objects
of the assets index get random content of their sizes (jars as ZIP archives, so that natives can
be unpacked); a Java 17 runtime archive holds a bin/java script. <out>/list.tsv names every file
that the install downloads (url, target below <out>/list-target, digest, size), for download_all.
"""
import hashlib
import io
import json
import os
import sys
import tarfile
import zipfile


def put(www, rel, body):
    path = os.path.join(www, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(body)


def jar_of(size):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as jar:
        jar.writestr("META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n\r\n")
        jar.writestr("linux/x64/org/lwjgl/libbench.so", os.urandom(max(size - 300, 0)))
    return out.getvalue()


def applies_on_linux(library):
    allowed = not library.get("rules")
    for rule in library.get("rules", []):
        os_name = rule.get("os", {}).get("name")
        if os_name is None or os_name == "linux":
            allowed = rule["action"] == "allow"
    return allowed


def runtime_archive():
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz") as tar:
        script = b'#!/bin/sh\nexec java "$@"\n'
        info = tarfile.TarInfo("jdk-17-jre/bin/java")
        info.size, info.mode = len(script), 0o755
        tar.addfile(info, io.BytesIO(script))
    return out.getvalue()


def main():
    document, index_path, count, www, base, out = sys.argv[1:7]
    listed = []  # url, target relative to the data folder, digest, size

    with open(document, encoding="utf-8") as f:
        version = json.load(f)
    vid = version["id"]
    for library in version["libraries"]:
        artifact = library["downloads"]["artifact"]
        body = jar_of(artifact["size"])
        rel = "libraries/" + artifact["path"]
        put(www, rel, body)
        artifact.update(url=f"{base}/{rel}", sha1=hashlib.sha1(body).hexdigest(), size=len(body))
        if applies_on_linux(library):
            listed.append((artifact["url"], rel, artifact["sha1"], len(body)))
    client = version["downloads"]["client"]
    body = os.urandom(client["size"])
    put(www, f"game/{vid}.jar", body)
    client.update(url=f"{base}/game/{vid}.jar", sha1=hashlib.sha1(body).hexdigest(), size=len(body))
    listed.append((client["url"], f"versions/{vid}/{vid}.jar", client["sha1"], len(body)))
    logging = version.get("logging", {}).get("client")
    if logging:  # the game's logging configuration is one more file of the install
        log_file = logging["file"]
        body = os.urandom(log_file["size"])
        put(www, f"game/{log_file['id']}", body)
        log_file.update(url=f"{base}/game/{log_file['id']}", sha1=hashlib.sha1(body).hexdigest(), size=len(body))
        listed.append((log_file["url"], f"assets/log_configs/{log_file['id']}", log_file["sha1"], len(body)))

    with open(index_path, encoding="utf-8") as f:
        sizes = [o["size"] for o in list(json.load(f)["objects"].values())[: int(count)]]
    objects = {}
    for number, size in enumerate(sizes):
        body = os.urandom(size)
        sha1 = hashlib.sha1(body).hexdigest()
        put(www, f"assets/{sha1[:2]}/{sha1}", body)
        objects[f"bench/object{number}"] = {"hash": sha1, "size": size}
        listed.append((f"{base}/assets/{sha1[:2]}/{sha1}", f"assets/objects/{sha1[:2]}/{sha1}", sha1, size))
    index = json.dumps({"objects": objects}).encode()
    put(www, "game/index.json", index)
    version["assetIndex"].update(url=f"{base}/game/index.json", sha1=hashlib.sha1(index).hexdigest(),
                                 size=len(index))

    archive = runtime_archive()
    put(www, "java/jre17.tar.gz", archive)
    checksum = hashlib.sha256(archive).hexdigest()
    listed.append((f"{base}/java/jre17.tar.gz", "java/17.download", checksum, len(archive)))
    reply = [{"binary": {"os": "linux", "architecture": "x64", "image_type": "jre",
                         "package": {"name": "jre17.tar.gz", "link": f"{base}/java/jre17.tar.gz",
                                     "checksum": checksum, "size": len(archive)}}}]
    major = version["javaVersion"]["majorVersion"]
    put(www, f"v3/assets/latest/{major}/hotspot", json.dumps(reply).encode())

    served = json.dumps(version).encode()
    put(www, f"game/{vid}.json", served)
    manifest = {"latest": {"release": vid, "snapshot": vid},
                "versions": [{"id": vid, "type": "release", "url": f"{base}/game/{vid}.json",
                              "time": version["time"], "releaseTime": version["releaseTime"],
                              "sha1": hashlib.sha1(served).hexdigest()}]}
    put(www, "mc/game/version_manifest_v2.json", json.dumps(manifest).encode())

    target = os.path.join(out, "list-target")
    with open(os.path.join(out, "list.tsv"), "w") as tsv:
        for url, rel, digest, size in listed:
            tsv.write(f"{url}\t{os.path.join(target, rel)}\t{digest}\t{size}\n")


if __name__ == "__main__":
    main()
