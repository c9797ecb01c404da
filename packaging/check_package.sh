#!/bin/bash
# The Debian package as a user gets it: built from this build, checked by
# lintian, installed (with dpkg on CI, which runs as root; elsewhere unpacked
# into a scratch root), both programs run from the installed tree with a
# scratch HOME, and removed again. Also make install into a staging root
# under another prefix.
#
#   check_package.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quavis-package-XXXXXX")
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
pass() { echo "ok: $*"; }

for tool in cpack dpkg-deb dpkg-shlibdeps lintian desktop-file-validate man file; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is missing: make test installs it (make package-deps)"
    [ "${CI:-}" = true ] && exit 1
    exit 77
  fi
done

# Building the package ----------------------------------------------------
cd "$build" || exit 1
if ! cpack -G DEB >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log"
  exit 1
fi
deb=$(ls -t "$build"/package/quavis_*.deb | head -1)
pass "built $(basename "$deb")"

depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *libsdl2*libsimdjson* | *libsimdjson*libsdl2*) pass "computed Depends: $depends" ;;
  *) fail "Depends lacks the shared libraries: $depends" ;;
esac

# The long description as written, not escaped for XML on the way.
description=$(dpkg-deb -f "$deb" Description | tail -n +2 | sed 's/^ //')
if [ "$description" = "$(cat "$source/packaging/description")" ]; then
  pass "description"
else
  fail "the package's description differs from packaging/description: $description"
fi

# No error, and no warning but the one this package keeps: it is no upload
# to Debian, so its first changelog entry closes no ITP bug.
if lintian --fail-on error,warning --suppress-tags initial-upload-closes-no-bugs "$deb" \
  >"$scratch/lintian.log" 2>&1; then
  pass "lintian"
else
  grep -v "root privileges" "$scratch/lintian.log"
  fail "lintian"
fi

# Installing it --------------------------------------------------------------
datadir=usr/share/quavis
if [ "${CI:-}" = true ] && [ "$(id -u)" = 0 ]; then
  mode=dpkg
  root=""
  if ! dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; then
    cat "$scratch/dpkg.log"
    exit 1
  fi
  dpkg -L quavis | while read -r f; do [ -f "$f" ] && echo "$f"; done >"$scratch/files"
else
  mode=scratch
  root="$scratch/root"
  dpkg-deb -x "$deb" "$root"
  (cd "$root" && find . -type f | sed 's|^\.||') >"$scratch/files"
fi
checksums() { while read -r f; do sha256sum "$root$f"; done <"$scratch/files"; }
checksums >"$scratch/installed.sha"
(cd "$source/data" && sha256sum ./*) >"$scratch/checkout.sha"
pass "installed by $mode: $(wc -l <"$scratch/files") files"

bin="$root/usr/bin"
home="$scratch/home"
mkdir -p "$home"
# A user's session: a scratch HOME and no display, QUAVIS_HOME or XDG_DATA_HOME.
as_user() { env -i HOME="$home" PATH="$bin:/usr/bin:/bin" LANG=C.UTF-8 "$@"; }
folder="$home/.local/share/quavis"

version=$(sed -n '1s/^quavis (\([^-)]*\).*/\1/p' "$source/packaging/changelog")
for program in quavis seisin; do
  got=$(as_user "$program" --version)
  [ "$got" = "$program $version" ] && pass "$got" || fail "$program --version: $got"
done

# The first run makes the user's folder, from the installed data, in one line.
keys='ACEFJAN94\r'
as_user quavis --headless --keys "$keys" --png "$scratch/installed.png" 2>"$scratch/first.err"
status=$?
[ $status = 0 ] || fail "quavis --headless from the installed tree: status $status"
if [ "$(wc -l <"$scratch/first.err")" = 1 ] && grep -q "made your data folder $folder" "$scratch/first.err"; then
  pass "first run: $(cat "$scratch/first.err")"
else
  fail "first run said: $(cat "$scratch/first.err")"
fi
"$build/quavis" --headless --home "$source/data" --keys "$keys" --png "$scratch/build.png"
cmp -s "$scratch/installed.png" "$scratch/build.png" && pass "the installed viewer draws the build's PNG" ||
  fail "the installed viewer's PNG differs from the build's"
missing=0
for f in "$root/$datadir"/*.DAT; do
  cmp -s "$f" "$folder/$(basename "$f")" || missing=$((missing + 1))
done
[ $missing = 0 ] && pass "the data folder holds every installed file" || fail "$missing files not copied"

as_user quavis --headless 2>"$scratch/second.err"
[ -s "$scratch/second.err" ] && fail "second run said: $(cat "$scratch/second.err")" || pass "second run says nothing"

# What the user writes goes to their folder, never to the installed data.
before=$(wc -l <"$folder/EQJAN94.DAT")
as_user seisin --headless --keys 'C:\\QUAVIS\\EQJAN94\r17\r1231\r6.7\r118\r32\r2\r34\r12\r6\r99\rN'
[ "$(wc -l <"$folder/EQJAN94.DAT")" = $((before + 1)) ] && pass "seisin appends to the user's EQJAN94.DAT" ||
  fail "seisin did not append to the user's file"
as_user seisin --import "$source/tests/fixtures/hector-mine.csv" >"$scratch/import.out" 2>&1
[ -f "$folder/EQOCT99.DAT" ] && pass "seisin --import writes into the user's folder" ||
  fail "import: $(cat "$scratch/import.out")"

# The user's own files win over newer installed data; new installed files come in.
echo "mine" >"$folder/EQFEB92.DAT"
rm "$folder/EQMAR92.DAT"
sed -i '/^EQAPR92.DAT$/d' "$folder/.installed-files"
rm "$folder/EQAPR92.DAT"
as_user quavis --headless 2>"$scratch/third.err"
[ "$(cat "$folder/EQFEB92.DAT")" = mine ] && [ ! -e "$folder/EQMAR92.DAT" ] && [ -f "$folder/EQAPR92.DAT" ] &&
  grep -q "added 1 file" "$scratch/third.err" && pass "new installed files are added, the user's kept" ||
  fail "topping up the folder: $(cat "$scratch/third.err")"

# The window module is found from the installed program, and opens a window.
if command -v Xvfb >/dev/null; then
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 >/dev/null 2>&1 3>"$scratch/display" &
  xvfb_pid=$!
  # Xvfb writes its display's number once it takes clients, however long a
  # loaded machine takes; the minute only bounds a server that hangs.
  deadline=$((SECONDS + 60))
  until grep -q '^[0-9][0-9]*$' "$scratch/display" || ! kill -0 "$xvfb_pid" 2>/dev/null ||
    [ $SECONDS -ge $deadline ]; do
    sleep 0.05
  done
  display=":$(head -1 "$scratch/display")"
  if env -i HOME="$home" PATH="$bin:/usr/bin:/bin" DISPLAY="$display" SDL_AUDIODRIVER=dummy \
    timeout 20 quavis --keys QQ 2>"$scratch/window.err"; then
    pass "quavis opens its window on $display and quits on QQ"
  else
    fail "the window: $(cat "$scratch/window.err")"
  fi
else
  as_user quavis --keys QQ 2>"$scratch/window.err"
  grep -q "is missing" "$scratch/window.err" && fail "window module not found: $(cat "$scratch/window.err")" ||
    pass "the window module is found (no Xvfb to open it)"
fi

# Man pages, every option of --help in them and in the README; the desktop
# entry; completion; icons of the size their folder says.
for program in quavis seisin; do
  page="$root/usr/share/man/man1/$program.1.gz"
  if [ $mode = dpkg ]; then
    MANWIDTH=80 man "$program" >"$scratch/$program.man" 2>"$scratch/$program.manerr"
  else
    MANWIDTH=80 man --warnings -l "$page" >"$scratch/$program.man" 2>"$scratch/$program.manerr"
  fi
  [ -s "$scratch/$program.man" ] && [ ! -s "$scratch/$program.manerr" ] && pass "man $program" ||
    fail "man $program: $(cat "$scratch/$program.manerr")"
  as_user "$program" --help | grep -o -- '\(^\|[ (,]\)--\?[a-z][a-z-]*' | grep -o -- '-.*' | sort -u >"$scratch/$program.options"
  for option in $(cat "$scratch/$program.options"); do
    zcat "$page" | grep -qF -- "\\fB${option//-/\\-}\\fR" || fail "$option of $program --help is not in its man page"
    [ "$option" = -h ] || grep -qF -- "$option" "$source/README.md" || fail "$option of $program --help is not in README.md"
  done
  pass "$program: $(wc -l <"$scratch/$program.options") options of --help in the man page"
done
desktop-file-validate "$root/usr/share/applications/quavis.desktop" && pass "desktop-file-validate" ||
  fail "desktop-file-validate"
if [ -f /usr/share/bash-completion/bash_completion ]; then
  words=$(bash -c '. /usr/share/bash-completion/bash_completion; . "$1";
    COMP_WORDS=(quavis --record-s); COMP_CWORD=1; COMP_LINE="quavis --record-s"; COMP_POINT=${#COMP_LINE};
    _quavis quavis --record-s quavis; echo "${COMPREPLY[*]}"' _ "$root/usr/share/bash-completion/completions/quavis")
  [ "$words" = --record-speed ] && pass "completion: quavis --record-s -> $words" || fail "completion gave '$words'"
fi
for icon in "$root"/usr/share/icons/hicolor/*/apps/quavis.png; do
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file "$icon" | grep -q "PNG image data, ${size/x/ x }," || fail "icon $icon is not $size"
done
pass "icons"

# Nothing installed changed, nor the checkout's data.
checksums | cmp -s - "$scratch/installed.sha" && pass "no installed file changed" || fail "an installed file changed"
(cd "$source/data" && sha256sum ./*) | cmp -s - "$scratch/checkout.sha" && pass "the checkout's data/ is as it was" ||
  fail "the checkout's data/ changed"

if [ $mode = dpkg ]; then
  dpkg -r quavis >"$scratch/dpkg-r.log" 2>&1 || fail "dpkg -r: $(cat "$scratch/dpkg-r.log")"
  left=$(while read -r f; do [ -e "$f" ] && echo "$f"; done <"$scratch/files")
  [ -z "$left" ] && pass "dpkg -r removed every file" || fail "dpkg -r left: $left"
fi

# make install under another prefix, into a staging root: the programs find
# their data and window module from where they are.
stage="$scratch/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /opt/quavis >/dev/null
env -i HOME="$scratch/home2" "$stage/opt/quavis/bin/quavis" --headless --keys "$keys" --png "$scratch/staged.png" 2>/dev/null
cmp -s "$scratch/staged.png" "$scratch/build.png" && pass "make install with DESTDIR and another prefix" ||
  fail "the staged viewer's PNG differs"
env -i HOME="$scratch/home2" "$stage/opt/quavis/bin/quavis" --keys QQ 2>"$scratch/staged.err"
grep -q "is missing" "$scratch/staged.err" && fail "staged window module: $(cat "$scratch/staged.err")"

[ $failures = 0 ]
