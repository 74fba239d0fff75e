#!/usr/bin/env python3
"""scripts/package on the executables the x86_64 and i686 builds have made
(usage: package_test.py X86_64_BUILD_DIR [I686_BUILD_DIR]; without the
second, the i686 folder beside the first, as scripts/test leaves them).

It packages twice, into folders of its own, with two release addresses, and
checks each time that: every archive holds a stripped Pathwick.exe of its
architecture, README.md and LICENSE, while the build's own executable is left
as it was; every manifest hash is the SHA-256 of its archive; the installer
addresses are made from the release address setting alone; every version is
the project's. Then scripts/check-manifests must refuse each of a table of
broken copies of the manifests, and pass the unbroken one."""
import copy
import hashlib
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile

import yaml

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), "..", ".."))
PACKAGE = os.path.join(ROOT, "scripts", "package")
CHECK = os.path.join(ROOT, "scripts", "check-manifests")
IDENT = "Pathwick.Pathwick"
# Archive suffix: (build architecture, PE machine type)
ARCHES = {"x64": ("x86_64", 0x8664), "x86": ("i686", 0x14C)}
RELEASE_URLS = {
    "first": "https://downloads.example.org/pathwick/{version}",
    "second": "https://mirror.example.net/rel/v{version}/files/",
}
# Release addresses scripts/package must refuse rather than write manifests of.
REFUSED_URLS = [
    ("without {version}", "https://example.org/latest"),
    ("with a placeholder it does not fill", "https://example.org/{tag}/v{version}"),
    ("with a space", "https://example.org/my files/v{version}"),
    ("that is not http", "ftp://example.org/v{version}"),
]

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def expect(cond, message):
    if not cond:
        fail(message)
    return cond


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as fh:
        m = re.search(r"project\(\s*Pathwick\s+VERSION\s+([0-9.]+)", fh.read())
    return m.group(1)


def pe_header(data):
    """(machine, symbol count, section names) of a PE file, or None. A long
    section name ("/4") is looked up in the string table after the symbols."""
    if data[:2] != b"MZ":
        return None
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        return None
    machine, sections, _, symtab, symbols, opt_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
    strings = symtab + 18 * symbols
    first = pe + 24 + opt_size
    names = []
    for i in range(sections):
        name = data[first + 40 * i:first + 40 * i + 8].rstrip(b"\0").decode("latin-1")
        if name.startswith("/") and name[1:].isdigit() and symtab:
            start = strings + int(name[1:])
            name = data[start:data.index(b"\0", start)].decode("latin-1")
        names.append(name)
    return machine, symbols, names


def is_debug(section):
    return section.startswith(".debug") or section.startswith(".zdebug")


def unstripped_builds(base, version):
    """Build folders as scripts/package reads them, each with a Pathwick.exe
    that has symbols and debug sections, as a build with -g makes it."""
    dirs, exes = {}, {}
    os.makedirs(base)
    src = os.path.join(base, "main.c")
    with open(src, "w") as fh:
        fh.write("int counter;\nint main(void) { return counter; }\n")
    for arch in ("x86_64", "i686"):
        d = os.path.join(base, f"{arch}-debug")
        os.makedirs(d)
        with open(os.path.join(d, "CMakeCache.txt"), "w") as fh:
            fh.write(f"CMAKE_PROJECT_VERSION:STATIC={version}\n")
        exe = os.path.join(d, "Pathwick.exe")
        p = subprocess.run([f"{arch}-w64-mingw32-gcc-posix", "-g", "-O0", "-o", exe, src], capture_output=True, text=True)
        if p.returncode != 0:
            fail(f"cannot compile a {arch} program with symbols:\n{p.stderr}")
            return None
        with open(exe, "rb") as fh:
            exes[arch] = fh.read()
        _, symbols, sections = pe_header(exes[arch])
        if not (symbols and any(is_debug(s) for s in sections)):
            fail(f"the {arch} program compiled with -g has no symbols or no debug sections: {sections}")
            return None
        dirs[arch] = d
    return dirs, exes


def run_package(out, url, dirs):
    env = dict(os.environ, PW_RELEASE_URL=url)
    cmd = ["bash", PACKAGE, "--prebuilt", "--out", out]
    for arch, d in dirs.items():
        cmd += ["--build-dir", f"{arch}={d}"]
    return subprocess.run(cmd, env=env, capture_output=True, text=True)


def load(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as fh:
        return json.load(fh) if name.endswith(".json") else yaml.safe_load(fh)


def check_archives(out, version, exes):
    for suffix, (arch, machine) in ARCHES.items():
        path = os.path.join(out, f"Pathwick-{version}-{suffix}.zip")
        if not expect(os.path.isfile(path), f"no archive {path}"):
            continue
        with zipfile.ZipFile(path) as z:
            names = sorted(z.namelist())
            expect(names == ["LICENSE", "Pathwick.exe", "README.md"], f"{suffix} archive holds {names}")
            for doc in ("README.md", "LICENSE"):
                if doc in names:
                    with open(os.path.join(ROOT, doc), "rb") as fh:
                        expect(z.read(doc) == fh.read(), f"{suffix} archive's {doc} is not the project's")
            if "Pathwick.exe" not in names:
                continue
            exe = z.read("Pathwick.exe")
        built = exes[arch]
        head = pe_header(exe)
        if not expect(head is not None, f"{suffix} archive's Pathwick.exe is not a PE file"):
            continue
        got_machine, symbols, sections = head
        expect(got_machine == machine, f"{suffix} archive's Pathwick.exe is for machine {got_machine:#x}, not {machine:#x}")
        expect(symbols == 0, f"{suffix} archive's Pathwick.exe keeps {symbols} symbols")
        debug = [s for s in sections if is_debug(s)]
        expect(not debug, f"{suffix} archive's Pathwick.exe keeps debug sections {debug}")
        _, built_symbols, built_sections = pe_header(built)
        if built_symbols or any(is_debug(s) for s in built_sections):
            expect(len(exe) < len(built), f"{suffix} archive's Pathwick.exe ({len(exe)} bytes) is not smaller "
                   f"than the build's ({len(built)} bytes), which has symbols")
        else:
            expect(len(exe) <= len(built), f"{suffix} archive's Pathwick.exe ({len(exe)} bytes) is larger "
                   f"than the build's, already stripped ({len(built)} bytes)")
        # The same program: the code and the data stripping leaves alone.
        # The same program: every section but the debug ones (a name linked
        # with -s is cut to the eight characters of the section header).
        kept = [s[:8] for s in built_sections if not is_debug(s)]
        expect(kept == [s[:8] for s in sections], f"{suffix} stripped sections {sections} are not the build's {kept}")


def check_manifests(out, version, url):
    folder = os.path.join(out, "manifests")
    expected = sorted([f"{IDENT}.yaml", f"{IDENT}.installer.yaml", f"{IDENT}.locale.en-US.yaml", "pathwick.json"])
    got = sorted(os.listdir(folder)) if os.path.isdir(folder) else []
    if not expect(got == expected, f"manifests folder holds {got}, not {expected}"):
        return
    ver, inst, loc, scoop = (load(folder, n) for n in (f"{IDENT}.yaml", f"{IDENT}.installer.yaml",
                                                        f"{IDENT}.locale.en-US.yaml", "pathwick.json"))
    for name, doc in ((f"{IDENT}.yaml", ver), (f"{IDENT}.installer.yaml", inst), (f"{IDENT}.locale.en-US.yaml", loc)):
        expect(doc.get("PackageIdentifier") == IDENT, f"{name}: PackageIdentifier {doc.get('PackageIdentifier')!r}")
        expect(doc.get("PackageVersion") == version, f"{name}: PackageVersion {doc.get('PackageVersion')!r} is not {version}")
        expect(doc.get("ManifestVersion") == "1.6.0", f"{name}: ManifestVersion {doc.get('ManifestVersion')!r}")
    expect(scoop.get("version") == version, f"pathwick.json: version {scoop.get('version')!r} is not {version}")

    base = url.rstrip("/")
    installers = {i.get("Architecture"): i for i in inst.get("Installers", [])}
    expect(sorted(installers) == ["x64", "x86"], f"installers for {sorted(installers)}")
    scoop_arch = {"x64": "64bit", "x86": "32bit"}
    for suffix in ARCHES:
        name = f"Pathwick-{version}-{suffix}.zip"
        with open(os.path.join(out, name), "rb") as fh:
            digest = sha256(fh.read())
        want_url = base.replace("{version}", version) + "/" + name
        entry = installers.get(suffix, {})
        expect(entry.get("InstallerUrl") == want_url, f"winget {suffix} url {entry.get('InstallerUrl')!r} is not {want_url!r}")
        expect(entry.get("InstallerSha256") == digest.upper(),
               f"winget {suffix} hash {entry.get('InstallerSha256')!r} is not the archive's, in upper case")
        s = scoop.get("architecture", {}).get(scoop_arch[suffix], {})
        expect(s.get("url") == want_url, f"scoop {suffix} url {s.get('url')!r} is not {want_url!r}")
        expect(s.get("hash") == digest, f"scoop {suffix} hash {s.get('hash')!r} is not the archive's, in lower case")
        want_auto = base.replace("{version}", "$version") + f"/Pathwick-$version-{suffix}.zip"
        auto = scoop.get("autoupdate", {}).get("architecture", {}).get(scoop_arch[suffix], {}).get("url")
        expect(auto == want_auto, f"scoop {suffix} autoupdate url {auto!r} is not {want_auto!r}")
    # No address but the setting's: nothing else names a download.
    for n in expected:
        with open(os.path.join(folder, n), encoding="utf-8") as fh:
            expect("/releases/download/" not in fh.read(), f"{n} names the default release address")

    expect(inst.get("InstallerType") == "zip" and inst.get("NestedInstallerType") == "portable",
           f"installer types {inst.get('InstallerType')!r}/{inst.get('NestedInstallerType')!r}")
    expect(inst.get("NestedInstallerFiles") == [{"RelativeFilePath": "Pathwick.exe", "PortableCommandAlias": "pathwick"}],
           f"NestedInstallerFiles {inst.get('NestedInstallerFiles')!r}")
    expect(ver.get("DefaultLocale") == "en-US" and loc.get("PackageLocale") == "en-US", "locale is not en-US")
    expect(loc.get("ManifestType") == "defaultLocale", f"locale ManifestType {loc.get('ManifestType')!r}")
    for field in ("PackageName", "Publisher", "ShortDescription", "Description", "LicenseUrl", "Moniker", "Tags"):
        expect(loc.get(field), f"locale manifest has no {field}")
    expect(loc.get("License") == "MIT" and scoop.get("license") == "MIT", "the licence is not MIT")
    expect(scoop.get("bin") == "Pathwick.exe", f"scoop bin {scoop.get('bin')!r}")
    expect(scoop.get("shortcuts") == [["Pathwick.exe", "Pathwick"]], f"scoop shortcuts {scoop.get('shortcuts')!r}")
    expect(scoop.get("persist") == "Links", f"scoop persist {scoop.get('persist')!r}")
    expect(scoop.get("checkver"), "scoop manifest has no checkver")


def delete(*keys):
    def mutate(doc):
        *parents, last = keys
        for k in parents:
            doc = doc[k]
        del doc[last]

    return mutate


def assign(value, *keys):
    def mutate(doc):
        *parents, last = keys
        for k in parents:
            doc = doc[k]
        doc[last] = value(doc[last]) if callable(value) else value

    return mutate


def same_as(source, *keys):
    """Sets keys to the value at source (a tuple of keys) of the same manifest."""

    def mutate(doc):
        value = doc
        for k in source:
            value = value[k]
        assign(value, *keys)(doc)

    return mutate


INST = f"{IDENT}.installer.yaml"
LOC = f"{IDENT}.locale.en-US.yaml"
VER = f"{IDENT}.yaml"
ZERO = "0" * 64
# (what is broken, manifest, change (a function of the parsed manifest, or the
# file's whole new text), text the checker's report must hold)
BROKEN = [
    ("empty version file", VER, "", "empty"),
    ("installer file that is a list", INST, "- InstallerType: zip\n", "not a mapping"),
    ("locale file that does not parse", LOC, "PackageName: [Pathwick\n", "does not parse"),
    ("scoop file that does not parse", "pathwick.json", '{"version": "1.0",', "does not parse"),
    ("version file without DefaultLocale", VER, delete("DefaultLocale"), "DefaultLocale"),
    ("version file without ManifestVersion", VER, delete("ManifestVersion"), "ManifestVersion"),
    ("version file of another type", VER, assign("installer", "ManifestType"), "ManifestType"),
    ("installer without its hash", INST, delete("Installers", 0, "InstallerSha256"), "InstallerSha256"),
    ("installer without its address", INST, delete("Installers", 1, "InstallerUrl"), "InstallerUrl"),
    ("installer without its architecture", INST, delete("Installers", 1, "Architecture"), "Architecture"),
    ("no InstallerType anywhere", INST, delete("InstallerType"), "InstallerType"),
    ("zip without nested files", INST, delete("NestedInstallerFiles"), "NestedInstallerFiles"),
    ("nested file without its path", INST, delete("NestedInstallerFiles", 0, "RelativeFilePath"), "RelativeFilePath"),
    ("no installers", INST, delete("Installers"), "Installers"),
    ("x64 hash of the x86 archive", INST,
     same_as(("Installers", 1, "InstallerSha256"), "Installers", 0, "InstallerSha256"), "not the SHA-256"),
    ("hash of no archive", INST, assign(ZERO, "Installers", 1, "InstallerSha256"), "not the SHA-256"),
    ("hash that is not hex", INST, assign("G" * 64, "Installers", 1, "InstallerSha256"), "InstallerSha256"),
    ("address of an archive not made", INST,
     assign(lambda u: u.replace("-x86.zip", "-arm64.zip"), "Installers", 1, "InstallerUrl"), "no archive"),
    ("installer of another version", INST, assign("9.9", "PackageVersion"), "PackageVersion"),
    ("unknown architecture", INST, assign("x128", "Installers", 0, "Architecture"), "Architecture"),
    ("locale without License", LOC, delete("License"), "License"),
    ("locale without PackageName", LOC, delete("PackageName"), "PackageName"),
    ("locale without Publisher", LOC, delete("Publisher"), "Publisher"),
    ("locale without ShortDescription", LOC, delete("ShortDescription"), "ShortDescription"),
    ("locale of another identifier", LOC, assign("Pathwick.Other", "PackageIdentifier"), "PackageIdentifier"),
    ("scoop without version", "pathwick.json", delete("version"), "version"),
    ("scoop without description", "pathwick.json", delete("description"), "description"),
    ("scoop without homepage", "pathwick.json", delete("homepage"), "homepage"),
    ("scoop without license", "pathwick.json", delete("license"), "license"),
    ("scoop 64bit without hash", "pathwick.json", delete("architecture", "64bit", "hash"), "hash"),
    ("scoop 32bit without url", "pathwick.json", delete("architecture", "32bit", "url"), "url"),
    ("scoop 64bit hash of the 32bit archive", "pathwick.json",
     same_as(("architecture", "32bit", "hash"), "architecture", "64bit", "hash"), "not the SHA-256"),
    ("scoop hash of no archive", "pathwick.json", assign(ZERO, "architecture", "32bit", "hash"), "not the SHA-256"),
    ("scoop of another version", "pathwick.json", assign("9.9", "version"), "version"),
    ("scoop autoupdate of a fixed version", "pathwick.json",
     assign(lambda u: u.replace("$version", "1.0"), "autoupdate", "architecture", "64bit", "url"), "$version"),
    ("scoop field misspelt", "pathwick.json", lambda d: d.update(persists=d.pop("persist")), "persists"),
]


def check_refusals(out, version):
    good = os.path.join(out, "manifests")
    p = subprocess.run([sys.executable, CHECK, "--zips", out, "--version", version, good], capture_output=True, text=True)
    expect(p.returncode == 0, f"check-manifests refuses the manifests scripts/package made:\n{p.stdout}{p.stderr}")
    p = subprocess.run([sys.executable, CHECK, "--zips", out, "--version", "0.0.1", good], capture_output=True, text=True)
    expect(p.returncode != 0 and "0.0.1" in p.stdout, "check-manifests takes manifests of another version than --version")

    with tempfile.TemporaryDirectory() as base:
        for n, (what, name, mutate, needle) in enumerate(BROKEN):
            folder = os.path.join(base, f"case{n}")
            shutil.copytree(good, folder)
            doc = copy.deepcopy(load(folder, name))
            if not isinstance(mutate, str):
                mutate(doc)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as fh:
                if isinstance(mutate, str):
                    fh.write(mutate)
                elif name.endswith(".json"):
                    json.dump(doc, fh, indent=4)
                else:
                    yaml.safe_dump(doc, fh, sort_keys=False)
            p = subprocess.run([sys.executable, CHECK, "--zips", out, "--version", version, folder],
                               capture_output=True, text=True)
            if p.returncode == 0:
                fail(f"check-manifests takes a {what}")
            elif needle not in p.stdout:
                fail(f"check-manifests refuses a {what} without naming {needle!r}:\n{p.stdout}{p.stderr}")


def main():
    if len(sys.argv) < 2:
        print("usage: package_test.py X86_64_BUILD_DIR [I686_BUILD_DIR]")
        return 2
    x64_dir = os.path.realpath(sys.argv[1])
    if len(sys.argv) > 2:
        x86_dir = os.path.realpath(sys.argv[2])
    else:
        head, tail = os.path.split(x64_dir)
        x86_dir = os.path.join(head, re.sub(r"^x86_64", "i686", tail))
    dirs = {"x86_64": x64_dir, "i686": x86_dir}
    exes = {}
    for arch, d in dirs.items():
        path = os.path.join(d, "Pathwick.exe")
        if not os.path.isfile(path):
            print(f"FAIL: no {arch} Pathwick.exe at {path}: build both architectures first "
                  f"(scripts/test does; or pw_build {arch} from scripts/common.sh)")
            return 1
        with open(path, "rb") as fh:
            exes[arch] = fh.read()
    version = project_version()

    with tempfile.TemporaryDirectory() as base:
        outs = {}
        for label, url in RELEASE_URLS.items():
            out = os.path.join(base, label)
            p = run_package(out, url, dirs)
            if not expect(p.returncode == 0, f"scripts/package with {url} fails:\n{p.stdout}{p.stderr}"):
                continue
            outs[label] = out
            check_archives(out, version, exes)
            check_manifests(out, version, url)
        for arch, d in dirs.items():
            with open(os.path.join(d, "Pathwick.exe"), "rb") as fh:
                expect(fh.read() == exes[arch], f"packaging changed the {arch} build's own Pathwick.exe")
        if "first" in outs:
            check_refusals(outs["first"], version)
        for n, (what, url) in enumerate(REFUSED_URLS):
            p = run_package(os.path.join(base, f"refused{n}"), url, dirs)
            expect(p.returncode != 0, f"scripts/package takes a release address {what}: {url}")

        # The builds' executables are stripped already (Release links with
        # -s): executables with symbols show the archives' copies stripped.
        debug = unstripped_builds(os.path.join(base, "fixture"), version)
        if debug:
            out = os.path.join(base, "debug")
            p = run_package(out, RELEASE_URLS["first"], debug[0])
            if expect(p.returncode == 0, f"scripts/package of executables with symbols fails:\n{p.stdout}{p.stderr}"):
                check_archives(out, version, debug[1])
            for arch, d in debug[0].items():
                with open(os.path.join(d, "Pathwick.exe"), "rb") as fh:
                    expect(fh.read() == debug[1][arch], f"packaging stripped the {arch} build's own Pathwick.exe")

    print(f"{len(failures)} failures" if failures else "all packaging checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
