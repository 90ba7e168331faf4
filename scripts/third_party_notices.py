#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt of the Windows packages.

    third_party_notices.py COMPONENTS COPYRIGHT OUT

COMPONENTS (packaging/windows/third-party-components) names what the .exe files are built with
besides the project's own code: Component paragraphs, and License paragraphs with the texts that
only the Windows build needs. COPYRIGHT (packaging/debian/copyright, the .deb's own) gives the
texts of the other licences, so each text is kept in one place. OUT is plain text with Windows
line ends. Exit status 1, and nothing written, when a component's licence has no text.
"""
import sys


def paragraphs(path):
    """The paragraphs of a Debian copyright-format file, as lists of (field, lines)."""
    result, current = [], []
    with open(path, encoding="utf-8") as source:
        for line in source.read().splitlines():
            if line.startswith("#"):
                continue
            if not line.strip():
                if current:
                    result.append(current)
                current = []
            elif line[0] in " \t":
                current[-1][1].append(line[1:])
            else:
                field, _, value = line.partition(":")
                current.append((field, [value.strip()]))
    if current:
        result.append(current)
    return result


def text_of(lines):
    """A field's continuation lines as text: a lone '.' is an empty line."""
    return "\n".join("" if line.strip() == "." else line for line in lines)


def main(components_path, copyright_path, out_path):
    components, texts = [], {}
    for path in (copyright_path, components_path):
        for paragraph in paragraphs(path):
            fields = dict((field, lines) for field, lines in paragraph)
            if "Component" in fields:
                if path == components_path:
                    components.append(fields)
            elif list(fields) == ["License"] and len(fields["License"]) > 1:
                texts[fields["License"][0]] = text_of(fields["License"][1:])

    used = []
    for component in components:
        for name in component["License"][0].split(" and "):
            if name not in texts:
                print(f"third_party_notices: no text of the licence '{name}' "
                      f"({component['Component'][0]})", file=sys.stderr)
                return 1
            if name not in used:
                used.append(name)

    out = [
        "Remote Diagnostic for Windows: third-party components",
        "",
        "remote-diagnostic.exe and rdiag.exe are built with the following components, compiled",
        "or statically linked into them. Each one's copyright holders and licence are named",
        "below; the licence texts follow.",
    ]
    for component in components:
        out += ["", "=" * 78, component["Component"][0], "=" * 78]
        out.append("Used by:   " + component["Used-By"][0])
        copyright_lines = [line for line in component["Copyright"] if line.strip()]
        out.append("Copyright: " + copyright_lines[0])
        out += ["           " + line.strip() for line in copyright_lines[1:]]
        out.append("Licence:   " + component["License"][0])
        if "Comment" in component:
            out += ["", text_of([c for c in component["Comment"] if c])]
    for name in used:
        out += ["", "=" * 78, "Licence: " + name, "=" * 78, "", texts[name]]
    with open(out_path, "w", encoding="utf-8", newline="\r\n") as target:
        target.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
