#!/usr/bin/env bash
# The viewer and its files: --out onto a full disk (a 1 MiB tmpfs filled up),
# into a folder it may not write, over a file and over a link, --out naming
# the image itself, an image it may not read, and scripts/view.sh handing on a
# link given to --out and the arguments after "--". Prepares the folders, then
# runs FileCasesTest (the viewer's own file code, every output format) and the
# viewer itself, on a display and Wine server of their own, without the right
# to override file permissions that root has, so that permissions count.
# Needs root, for the tmpfs.
# Usage: file-cases.sh SOURCE_DIR BUILD_DIR WORK_DIR
set -euo pipefail
root="$1"
build="$2"
work="$3"
sample="$root/samples/orientation.png"

fail() {
  echo "file-cases.sh: $*" >&2
  exit 1
}

if [ "${4:-}" != --inner ]; then
  [ "$(id -u)" -eq 0 ] || fail "needs root, to mount a tmpfs"
  full="$work/full"
  mkdir -p "$full"
  ! mountpoint -q "$full" || umount "$full"
  rm -rf "$work"
  mkdir -p "$full"
  mount -t tmpfs -o size=1m tmpfs "$full"
  trap 'umount "$full"' EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # On the full disk, a file of each output format to replace, then nothing
  # free.
  for extension in png jpg bmp tiff; do cp "$sample" "$full/existing.$extension"; done
  dd if=/dev/zero of="$full/filler" bs=4k 2>/dev/null || true
  mkdir -p "$work/read-only" "$work/folder.png" "$work/replace" "$work/same/sub" "$work/script"
  chmod 555 "$work/read-only"
  cp "$sample" "$work/replace/existing.bmp"
  echo "not a picture" >"$work/replace/target.dat"
  ln -s target.dat "$work/replace/link.png"
  cp "$sample" "$work/same/picture.png"
  cp "$sample" "$work/same/copy.png"
  ln -s picture.png "$work/same/link.png"
  ln "$work/same/picture.png" "$work/same/hard-link.png"
  cp "$sample" "$work/denied.png"
  chmod 000 "$work/denied.png"
  echo "not a picture" >"$work/script/target.dat"
  mkdir -p "$work/kept"
  cp "$sample" "$work/kept/read-only.png"
  chmod 444 "$work/kept/read-only.png"
  ln -s target.dat "$work/script/frame.png"
  mkdir -p "$work/names/D/a"
  cp "$sample" "$work/names/D/photo.jpg"
  cp "$sample" "$work/names/D/a/b.png"
  mkfifo "$work/names/fifo.png"
  status=0
  setpriv --inh-caps=-dac_override,-dac_read_search --bounding-set=-dac_override,-dac_read_search \
    "$root/scripts/with-display.sh" "$build" bash "$0" "$root" "$build" "$work" --inner || status=$?
  exit "$status"
fi

wine_path() { local path; path="$(realpath -m -s -- "$1")"; echo "Z:${path//\//\\}"; }
viewer() {
  code=0
  "$build/wine-run" "$build/bin/vistrel-view.exe" "$@" >"$work/out" 2>"$work/err" || code=$?
  err="$(tr -d '\r' <"$work/err")"
}
expect() {  # CODE STDERR: how the last run must have ended
  [ "$code" -eq "$1" ] && [ "$err" = "$2" ] ||
    fail "$step: exit code $code, \"$err\"; expected $1, \"$2\""
}

VISTREL_FILE_CASES="$(wine_path "$work")" "$build/wine-run" "$build/bin/viewer_file_cases_tests.exe" ||
  fail "FileCasesTest failed"

step="--out naming the image through a link"
picture="$(wine_path "$work/same/picture.png")"
viewer "$picture" --out "$(wine_path "$work/same/link.png")"
expect 1 "vistrel-view: --out $(wine_path "$work/same/link.png") is the image itself; name another file"
cmp -s "$sample" "$work/same/picture.png" && [ -L "$work/same/link.png" ] || fail "$step changed the files"

step="an image it may not read"
viewer "$(wine_path "$work/denied.png")" --out "$(wine_path "$work/frame.png")"
expect 2 "vistrel-view: cannot read $(wine_path "$work/denied.png"): access denied"

step="--out onto the full disk"
viewer "$picture" --out "$(wine_path "$work/full/existing.png")" --size 16x16
expect 7 "vistrel-view: cannot write $(wine_path "$work/full/existing.png"): the disk is full"
cmp -s "$sample" "$work/full/existing.png" || fail "$step changed the file"

# view.sh, from the folder: frame.png is a link to target.dat, judged by its
# own name, and -missing.png an image's name only after "--".
step="view.sh --out with a link, then --"
code=0
(cd "$work/script" && "$root/scripts/view.sh" --out frame.png -- -missing.png) >"$work/out" 2>"$work/err" ||
  code=$?
err="$(cat "$work/err")"
expect 2 "vistrel-view: image -missing.png does not exist"
[ -L "$work/script/frame.png" ] && [ "$(cat "$work/script/target.dat")" = "not a picture" ] ||
  fail "$step changed the files"
step="--out over a read-only file"
viewer "$picture" --out "$(wine_path "$work/kept/read-only.png")" --size 16x16
expect 7 "vistrel-view: cannot write $(wine_path "$work/kept/read-only.png"): it is read-only"
cmp -s "$sample" "$work/kept/read-only.png" || fail "$step changed the file"

# view.sh names every file as it was given: a Linux path as typed, a path in
# Windows' form (which it hands on as it is) too.
view() {
  code=0
  (cd "$work/script" && "$root/scripts/view.sh" "$@") >"$work/out" 2>"$work/err" || code=$?
  err="$(cat "$work/err")"
}
step="view.sh --out into a missing folder"
view "$sample" --out none/frame.png
expect 7 "vistrel-view: cannot write none/frame.png: the folder none does not exist"
step="view.sh with an image in Windows' form that is not there"
view 'Z:\no\such.png' --out frame-2.png
expect 2 'vistrel-view: image Z:\no\such.png does not exist'
step="view.sh with paths in Windows' form"
view "$(wine_path "$sample")" --out "$(wine_path "$work/script/frame-3.png")" --size 16x16
expect 0 ""
[ "$(tr -d '\r' <"$work/out")" = "wrote $(wine_path "$work/script/frame-3.png") (16x16)" ] ||
  fail "$step: said \"$(cat "$work/out")\""

# A name as long as a name may be (255 bytes): the new file's name is short
# whatever the target's.
step="--out with a 255-byte name"
long_name="$work/replace/$(printf 'a%.0s' $(seq 251)).png"
viewer "$picture" --out "$(wine_path "$long_name")" --size 16x16
expect 0 ""
[ -s "$long_name" ] && [ -z "$(find "$work/replace" -name '*.tmp')" ] || fail "$step: no file, or a new file left"

# view.sh refuses a Linux name that Wine would take for another file's, and
# names what is no file; nothing is written or changed.
names_before="$(ls -laR "$work/names" | md5sum)"
step="view.sh --out matching another file in all but case"
view "$sample" --out ../names/D/PHOTO.JPG
expect 1 "view.sh: --out ../names/D/PHOTO.JPG: ../names/D/PHOTO.JPG is not there, and Wine would take ../names/D/photo.jpg for it (it matches names without regard to case)"
step="view.sh --out through a folder matching another in all but case"
view "$sample" --out ../names/d/new.png
expect 1 "view.sh: --out ../names/d/new.png: ../names/d is not there, and Wine would take ../names/D for it (it matches names without regard to case)"
step="view.sh --out with a backslash"
view "$sample" --out '../names/D/a\b.png'
expect 1 'view.sh: --out ../names/D/a\b.png has a backslash, which Wine reads as a folder separator'
step="view.sh --out not in the locale's character set"
LC_ALL=C.UTF-8 view "$sample" --out $'../names/caf\xe9.png'
expect 1 "view.sh: --out ../names/caf"$'\xe9'".png is not in this locale's character set (UTF-8), so Wine would name another file"
step="view.sh --out ending in a slash"
view "$sample" --out ../names/x.png/
expect 1 'vistrel-view: --out wants a file name ending in .png, .jpg, .jpeg, .bmp, .tif or .tiff, not "../names/x.png/"'
step="view.sh with an image ending in a slash"
view ../names/D/photo.jpg/ --out ../names/x.png
expect 2 "vistrel-view: image ../names/D/photo.jpg/ ends in a separator, but is not a folder"
step="view.sh with a FIFO as the image"
view ../names/fifo.png --out ../names/x.png
expect 2 "view.sh: image ../names/fifo.png is a FIFO, not a file"
step="view.sh with a device as the image"
view /dev/null --out ../names/x.png
expect 2 "view.sh: image /dev/null is a device, not a file"
[ "$(ls -laR "$work/names" | md5sum)" = "$names_before" ] && cmp -s "$sample" "$work/names/D/photo.jpg" ||
  fail "the refused names changed the files: $(ls -laR "$work/names")"
step="view.sh with a /proc file as the image"
view /proc/self/status --out ../names/x.png
[ "$code" -eq 2 ] && [[ "$err" == "vistrel-view: cannot decode /proc/self/status as an image (HRESULT 0x"* ]] ||
  fail "$step: exit code $code, \"$err\""
echo "file-cases.sh: every case ended as it must"
