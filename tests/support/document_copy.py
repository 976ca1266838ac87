"""What a document copy or a release holds, for tests that compare the two: the
archive's entries (read with qevpack) and the plain files beside it."""
import os
import subprocess


def run_qevpack(qevpack, *args, **kwargs):
    """qevpack's stdout; a failure raises."""
    return subprocess.run([qevpack] + list(args), check=True, capture_output=True, **kwargs).stdout


def archive_entries(qevpack, archive):
    """Entry name -> bytes."""
    entries = {}
    for line in run_qevpack(qevpack, "list", archive, text=True).splitlines():
        if line.strip():
            name = line.split(" ", 1)[1]
            entries[name] = run_qevpack(qevpack, "cat", archive, name)
    return entries


def plain_files(root):
    """Relative name -> bytes of the plain files, without the archive,
    version.txt and shader/ (which the document copy never holds)."""
    files = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if relative in ("rvqapzd.bat", "version.txt") or relative.startswith("shader/"):
                continue
            with open(path, "rb") as f:
                files[relative] = f.read()
    return files
