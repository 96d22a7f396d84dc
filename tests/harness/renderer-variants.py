#!/usr/bin/env python3
"""Every test this build registered for a renderer of Wine's Direct3D
("<arch>.<name>.<renderer>") runs on that renderer and has it proven, or
checks only what such tests made. Read from ctest's own list of the tests,
as they would run: a test is proven when its environment ends with
VISTREL_RENDERER set to its renderer (nothing modifying it afterwards), its
command runs Windows programs through the build's wine-run, whose renderer
check that variable turns on, and the suite fails it on that check's
message. A test that checks only another test's output (the viewer's frames)
runs without the variable, and needs fixtures set up only by proven tests of
its renderer. Each renderer needs at least one proven test.

Usage: renderer-variants.py BUILD_DIR WINE_RUN RENDERER...
"""
import json
import subprocess
import sys


def properties_of(test):
    return {p["name"]: p["value"] for p in test.get("properties", [])}


def renderer_set(environment):
    """The value VISTREL_RENDERER ends with in an ENVIRONMENT list, or None."""
    value = None
    for entry in environment:
        name, _, rest = entry.partition("=")
        if name == "VISTREL_RENDERER":
            value = rest
    return value


def why_not_proven(test, renderer, wine_run):
    """None when TEST runs on RENDERER and has it proven, else the reason."""
    properties = properties_of(test)
    reasons = []
    if renderer_set(properties.get("ENVIRONMENT", [])) != renderer:
        reasons.append("its environment does not set VISTREL_RENDERER=%s" % renderer)
    if any(m.startswith("VISTREL_RENDERER=") for m in properties.get("ENVIRONMENT_MODIFICATION", [])):
        reasons.append("its environment modification changes VISTREL_RENDERER")
    if not any(wine_run in argument for argument in test.get("command", [])):
        reasons.append("its command does not run the build's wine-run")
    if "renderer check failed" not in "".join(properties.get("FAIL_REGULAR_EXPRESSION", [])):
        reasons.append("it does not fail on the renderer check's message")
    return "; ".join(reasons) or None


def main(argv):
    build, wine_run, renderers = argv[1], argv[2], argv[3:]
    listing = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                             stdout=subprocess.PIPE, text=True).stdout
    tests = json.loads(listing)["tests"]
    problems = []
    for renderer in renderers:
        variants = [t for t in tests if t["name"].endswith("." + renderer)]
        reasons = {t["name"]: why_not_proven(t, renderer, wine_run) for t in variants}
        proven = [name for name, reason in reasons.items() if reason is None]
        if not proven:
            problems.append("no test is proven to run on the %s renderer" % renderer)
        setups = {}
        for t in variants:
            for fixture in properties_of(t).get("FIXTURES_SETUP", []):
                setups.setdefault(fixture, []).append(t["name"])
        for t in variants:
            if reasons[t["name"]] is None:
                continue
            properties = properties_of(t)
            required = properties.get("FIXTURES_REQUIRED", [])
            checks_output_only = (renderer_set(properties.get("ENVIRONMENT", [])) is None and required and all(
                setups.get(f) and all(reasons[s] is None for s in setups[f]) for f in required))
            if not checks_output_only:
                problems.append("%s: %s" % (t["name"], reasons[t["name"]]))
    if problems:
        for problem in problems:
            print("renderer-variants.py: " + problem, file=sys.stderr)
        return 1
    print("renderer variants: every test of %s runs on its renderer and proves it, or checks what such tests made"
          % ", ".join(renderers))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
