#!/usr/bin/env python3
"""The installed vistrel-selftest against faulty plug-ins and faulty devices,
one row each: the checks that the row's fault breaks must fail, or be
reported "unsupported" where the device was made to lack what they need, and
every other check must pass (check-report.py), with the exit code --help
gives. A row's plug-in is the installed one beside a faulty pixel shader
(faults/*PixelShader.hlsl), or FaultyVistrel.dll, which wraps it and adds
the fault that VISTREL_FAULT names (faults/FaultyPlugin.cpp).

Each row runs with --quick: it runs every check, with fewer frames in the
memory, allocation and thread checks (some hundred still), which each
per-frame fault here shows in. A whole run would take half a minute a row.
The rows run one after another: each run already keeps about two cores busy
(Wine's software renderer draws on several threads), and the suite runs one
Windows program at a time. The self-test's own output is shown only for a
row that went wrong.

Usage: fault-table.py SCRATCH BUILD ARCH WINE_RUN EXPECTED_CHECKS SHADER_DIR FAULTY_VISTREL_DLL [DLL_FOLDER]

DLL_FOLDER holds the Vistrel.dll (and Vistrel.pdb) to install instead of
the build's own: another toolchain's build of it.
"""
import contextlib
import io
import os
import runpy
import shutil
import subprocess
import sys
import traceback
import types

HERE = os.path.dirname(os.path.abspath(__file__))


def load_script(file_name):
    """A Python script beside this one, its functions and values as attributes."""
    return types.SimpleNamespace(**runpy.run_path(os.path.join(HERE, file_name),
                                                  run_name=file_name[:-3].replace("-", "_")))


check_report = load_script("check-report.py")

# The checks that draw into 32-bit float targets.
FLOAT32_DRAWN = ["target-r32g32b32a32-float", "source-b8g8r8a8-unorm", "source-r10g10b10a2-unorm",
                 "source-r11g11b10-float-hdr", "source-r16g16b16a16-float-hdr", "source-r32g32b32a32-float-hdr",
                 "source-bc1-unorm", "source-bc2-unorm", "source-bc3-unorm"]
# The checks whose frames follow a drag (at zoom 2 or 3 besides).
DRAGGED = ["drag", "pan-limit", "two-objects-one-device", "two-devices-two-threads", "no-allocation-per-frame"]
HDR_SOURCES = ["source-r11g11b10-float-hdr", "source-r16g16b16a16-float-hdr", "source-r32g32b32a32-float-hdr"]


def every_check_but(expected, *passing):
    unknown = set(passing) - set(expected)
    if unknown:
        raise ValueError("no such checks: %s" % ", ".join(sorted(unknown)))
    return [name for name in expected if name not in passing]


def rows(expected):
    """name, pixel shader file (or None), VISTREL_FAULT (or None), failing checks, unsupported checks."""
    all_but = lambda *passing: every_check_but(expected, *passing)
    return [
        ("alpha 0.5", "AlphaHalfPixelShader.cso", None,
         all_but("target-b8g8r8x8-unorm", "target-r11g11b10-float"), []),
        ("red and blue swapped", "SwappedRedBluePixelShader.cso", None, all_but(), []),
        ("one 8-bit UNORM code high", "UnormCodeHighPixelShader.cso", None, all_but(), []),
        ("one sRGB code past the two nearest", "SrgbCodeHighPixelShader.cso", None, all_but(), []),
        ("one 32-bit float unit high", "FloatOneUnitHighPixelShader.cso", None, FLOAT32_DRAWN, []),
        ("colour two 32-bit float units high", "FloatColourTwoUnitsHighPixelShader.cso", None, FLOAT32_DRAWN, []),
        ("image one pixel to the right", None, "image-one-pixel-right", all_but(), []),
        # Just past the quarter pixel within which the pixel model lets a pixel
        # show either texel beside it: the checks whose images are not aligned
        # with the pixels fail; with a margin of 3/8 or more only the
        # multisampled edges would.
        ("image 3/8 of a pixel right and down", None, "image-subpixel-off",
         ["fit-tall", "zoom-out", "multisample-4x", "two-objects-one-device", "two-devices-two-threads"], []),
        ("output clamped to 0 to 1", "ClampedPixelShader.cso", None, HDR_SOURCES, []),
        ("pan ignores the drag", None, "pan-ignores-drag", DRAGGED, []),
        ("zoom a notch off", None, "zoom-off-by-a-step", ["zoom-in", "zoom-out"] + DRAGGED, []),
        ("a device reference per frame", None, "device-reference-per-frame",
         ["initialize-after-device-change", "reference-counts"], []),
        ("memory per frame, no reference", None, "memory-per-frame", ["memory-flat"], []),
        ("an allocation and its free per frame", None, "allocation-per-frame", ["no-allocation-per-frame"], []),
        ("device without R16G16B16A16_FLOAT", None, "no-r16g16b16a16-float", [],
         ["target-r16g16b16a16-float", "source-r16g16b16a16-float-hdr"]),
        ("device without 4x multisampling", None, "no-4x-multisampling", [], ["multisample-4x"]),
    ]


def failed_in(console_path):
    with open(console_path, encoding="utf-8", errors="replace") as f:
        return sorted(line[5:].split(":", 1)[0] for line in f if line.startswith("FAIL "))


def wanted_status(failing):
    """The exit code --help gives: 1 when a check failed, else 0."""
    return 1 if failing else 0


def judged(folder, status, failing, unsupported, expected_path):
    """A row's run, from what it left in FOLDER (report.json, console.txt) and
    its exit status: (whether it failed exactly the row's checks and left
    exactly its unsupported ones so, the checks its console failed, what
    check-report.py said)."""
    console = os.path.join(folder, "console.txt")
    failed = failed_in(console)
    # In this process: a run of its own per row, and per control, cost a
    # Python start each.
    said = io.StringIO()
    with contextlib.redirect_stdout(said), contextlib.redirect_stderr(said):
        try:
            code = check_report.main(["check-report.py", os.path.join(folder, "report.json"), console, expected_path,
                                      "--failing", *failing, "--unsupported", *unsupported])
        except Exception:
            traceback.print_exc()
            code = 1
    right = status == wanted_status(failing) and failed == sorted(failing) and code == 0
    return right, failed, said.getvalue()


def main(argv):
    scratch, build, arch, wine_run, expected_path, shader_dir, faulty_dll = argv[1:8]
    dll_folder = argv[8] if len(argv) > 8 else None
    # Absolute: each row's program runs in its own folder.
    wine_run, faulty_dll = os.path.abspath(wine_run), os.path.abspath(faulty_dll)
    with open(expected_path, encoding="utf-8") as f:
        expected = [line.strip() for line in f if line.strip()]
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    install = os.path.join(scratch, "install")
    subprocess.run(["cmake", "--install", build, "--prefix", install], check=True, stdout=subprocess.DEVNULL)
    installed = os.path.join(install, arch, "bin")
    if dll_folder:
        for file in ("Vistrel.dll", "Vistrel.pdb"):
            shutil.copy(os.path.join(dll_folder, file), installed)
    table = rows(expected)
    wrong = 0
    for number, (name, shader, fault, failing, unsupported) in enumerate(table, 1):
        folder = os.path.join(scratch, "row%02d" % number)
        os.makedirs(folder)
        for file in ("vistrel-selftest.exe", "Vistrel.dll", "GeneralVertexShader.cso", "GeneralPixelShader.cso"):
            shutil.copy(os.path.join(installed, file), folder)
        command = [wine_run, os.path.join(folder, "vistrel-selftest.exe"), "--quick",
                   "--report", os.path.join(folder, "report.json")]
        environment = dict(os.environ)
        environment.pop("VISTREL_FAULT", None)
        if shader:
            shutil.copy(os.path.join(shader_dir, shader), os.path.join(folder, "GeneralPixelShader.cso"))
        if fault:
            shutil.copy(faulty_dll, folder)
            command += ["--plugin", os.path.basename(faulty_dll)]
            environment["VISTREL_FAULT"] = fault
        console, errors = os.path.join(folder, "console.txt"), os.path.join(folder, "errors.txt")
        with open(console, "wb") as out, open(errors, "wb") as err:
            status = subprocess.run(command, stdout=out, stderr=err, env=environment, cwd=folder).returncode
        right, failed, report_said = judged(folder, status, failing, unsupported, expected_path)
        if right:
            print("row %d, %s: exit %d, failing %s%s" % (number, name, status, ", ".join(failing) or "nothing",
                                                        ", unsupported " + ", ".join(unsupported) if unsupported else ""))
            continue
        wrong += 1
        print("row %d, %s: exit %d (expected %d)" % (number, name, status, wanted_status(failing)), file=sys.stderr)
        print("  failing:  %s\n  expected: %s" % (" ".join(failed) or "nothing", " ".join(sorted(failing)) or "nothing"),
              file=sys.stderr)
        print("  unexpected failures: %s\n  missing failures: %s" % (
            " ".join(sorted(set(failed) - set(failing))) or "none",
            " ".join(sorted(set(failing) - set(failed))) or "none"), file=sys.stderr)
        sys.stderr.write(report_said)
        for path in (console, errors):
            with open(path, encoding="utf-8", errors="replace") as f:
                sys.stderr.write(f.read())
    if wrong:
        print("fault table: %d of %d rows went wrong" % (wrong, len(table)), file=sys.stderr)
        return 1
    print("fault table: %d rows, each failing exactly its checks" % len(table))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
