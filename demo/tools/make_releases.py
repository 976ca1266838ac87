#!/usr/bin/python3
"""Builds the demo game's releases and its update-server folder:

    make_releases.py OUT SERVER QEVPACK

SERVER is host:port of the update server. Writes OUT/releases/VERSION (one app
release folder per version, the first of them the one shipped with the app) and
OUT/server, the folder a static HTTP server serves ("/qevdemo/ver.txt", ...).
"""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCES = os.path.join(os.path.dirname(HERE), "src")
VERSIONS = ["1.0.0.0", "1.0.0.1", "1.0.0.2"]
UPGRADE_PATH = "qevdemo"


def copy_tree(source, target):
    for folder, _, files in os.walk(source):
        relative = os.path.relpath(folder, source)
        os.makedirs(os.path.join(target, relative), exist_ok=True)
        for name in files:
            shutil.copyfile(os.path.join(folder, name), os.path.join(target, relative, name))


def stage_release(stage, version, server):
    """The release sources of one version: the common tree, the version's own
    files over it, the server address and version filled in, generated assets."""
    copy_tree(os.path.join(SOURCES, "common"), stage)
    copy_tree(os.path.join(SOURCES, version), stage)
    template = os.path.join(stage, "config", "platform.json.in")
    with open(template) as f:
        text = f.read().replace("@SERVER@", server)
    os.remove(template)
    with open(os.path.join(stage, "config", "platform.json"), "w") as f:
        f.write(text)
    main = os.path.join(stage, "luaScript", "main.lua")
    with open(main) as f:
        text = f.read().replace("@VERSION@", version)
    with open(main, "w") as f:
        f.write(text)
    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_assets.py"), stage, version], check=True)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    out, server, qevpack = sys.argv[1], sys.argv[2], sys.argv[3]
    releases = os.path.join(out, "releases")
    shutil.rmtree(releases, ignore_errors=True)
    shutil.rmtree(os.path.join(out, "server"), ignore_errors=True)
    os.makedirs(releases)
    for version in VERSIONS:
        with tempfile.TemporaryDirectory(prefix="qevdemo-") as stage:
            stage_release(stage, version, server)
            subprocess.run([qevpack, "build", stage, os.path.join(releases, version),
                            "--version", version], check=True)
    subprocess.run([qevpack, "release", "--out", os.path.join(out, "server", UPGRADE_PATH)] +
                   [os.path.join(releases, v) for v in VERSIONS], check=True)


if __name__ == "__main__":
    main()
