#!/usr/bin/env python3
"""Writes the licence texts of the components the program ships with.

Usage: collect_licenses.py OUTPUT_DIR [DOC_DIR]

Writes "licenses-gui.txt" (what the GUI program uses beside the library) and
"licenses-sdk.txt" (what the library uses), each the Debian copyright files of
those components' packages (DOC_DIR, default /usr/share/doc), one after the
other under a heading that names the component and the package. The About
dialog shows both on its Licenses page.
"""
import glob
import os
import sys

# (component, Debian package; a pattern when the package name carries the
# component's version)
GUI = [
    ("wxWidgets", "libwxgtk3.2-1"),
    ("JSON for Modern C++ (nlohmann/json)", "nlohmann-json3-dev"),
    ("libcurl", "libcurl4"),
    ("OpenSSL", "libssl3"),
    ("Leaflet", "libjs-leaflet"),
]
SDK = [
    ("Boost", "libboost1.*-dev"),
    ("Eigen", "libeigen3-dev"),
    ("matio", "libmatio11"),
    ("HDF5", "libhdf5-103-1"),
    ("libaec", "libaec0"),
    ("zlib", "zlib1g"),
    ("bzip2", "libbz2-1.0"),
    ("libpcap", "libpcap0.8"),
]


# A copyright file larger than this (Boost's lists each of its files, 2 MB)
# keeps its header and its licence texts; the per-file holders stay in the
# package's file, which the text names.
MOST_CHARS = 256 * 1024


def licences_only(text, package):
    """The header and the stand-alone licence paragraphs of a copyright file
    in the machine-readable format (paragraphs apart by blank lines)."""
    paragraphs = text.replace("\r\n", "\n").split("\n\n")
    kept = [paragraphs[0]]
    kept += [p for p in paragraphs[1:] if p.lstrip().startswith("License:")]
    note = ("The copyright holders of each file are listed in /usr/share/doc/" + package +
            "/copyright of the Debian package.")
    return "\n\n".join(kept[:1] + [note] + kept[1:])


def copyright_file(doc_dir, package):
    matches = sorted(glob.glob(os.path.join(doc_dir, package, "copyright")))
    return matches[-1] if matches else None


def licence_text(doc_dir, components):
    parts = []
    for component, package in components:
        path = copyright_file(doc_dir, package)
        if path is None:
            # A build machine without the package's documentation: said at
            # build time and in the text, never left out unnoticed.
            print("collect_licenses: no copyright file of " + package, file=sys.stderr)
            body = "The licence of this component is given in the copyright file of the " \
                   "Debian package " + package + ".\n"
        else:
            with open(path, encoding="utf-8", errors="replace") as f:
                body = f.read()
            package = os.path.basename(os.path.dirname(path))
            if len(body) > MOST_CHARS:
                body = licences_only(body, package)
        rule = "=" * 78
        parts.append(rule + "\n" + component + " (Debian package " + package + ")\n" + rule +
                     "\n\n" + body.rstrip("\n") + "\n")
    return "\n\n".join(parts)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    out = sys.argv[1]
    doc_dir = sys.argv[2] if len(sys.argv) == 3 else "/usr/share/doc"
    os.makedirs(out, exist_ok=True)
    for name, components in (("licenses-gui.txt", GUI), ("licenses-sdk.txt", SDK)):
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(licence_text(doc_dir, components))


if __name__ == "__main__":
    main()
