#!/usr/bin/env bash
# Compares the main window's look in this tree with its look at another commit, pixel by pixel:
# builds tests/WindowPictures at both (the other in a scratch worktree, with this tree's copy of the
# program, which it may lack), takes the pictures of each on Qt's offscreen platform and names the
# pixels that differ.
#   scripts/compare-window-pictures.sh COMMIT
# The window's notices carry the wall clock's minute: the other commit's pictures are taken again
# when a minute turned while this tree's were taken.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
commit=${1:?usage: compare-window-pictures.sh COMMIT}
build=${QUORVENT_BUILD_DIR:-$root/build}
scratch=$(mktemp -d)
trap 'git -C "$root" worktree remove --force "$scratch/tree" 2>/dev/null || true; rm -rf "$scratch"' EXIT

git -C "$root" worktree add --detach "$scratch/tree" "$commit" >/dev/null
cp "$root/tests/WindowPictures.cpp" "$scratch/tree/tests/"
if ! grep -q WindowPictures "$scratch/tree/tests/CMakeLists.txt"; then
    cat >>"$scratch/tree/tests/CMakeLists.txt" <<'CMAKE'
add_executable(WindowPictures WindowPictures.cpp)
target_link_libraries(WindowPictures PRIVATE quorvent_app quorvent_simulator
    quorvent_simulated_system_wmi)
CMAKE
fi
cmake -S "$scratch/tree" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$scratch/build" -j"$(nproc)" --target WindowPictures >/dev/null
cmake --build "$build" -j"$(nproc)" --target WindowPictures >/dev/null

# What is on screen is also compared with the window drawn afresh: a paint left out shows there.
shoot() { "$1/tests/WindowPictures" shoot "$2" 2>/dev/null | grep "on screen" >"$2.log"; }
mkdir -p "$scratch/before" "$scratch/again" "$scratch/after"
for _ in 1 2 3; do
    shoot "$scratch/build" "$scratch/before"
    shoot "$build" "$scratch/after"
    shoot "$scratch/build" "$scratch/again"
    "$build/tests/WindowPictures" compare "$scratch/before" "$scratch/again" >/dev/null 2>&1 && break
done
echo "$commit, on screen:" && cat "$scratch/before.log"
echo "This tree, on screen:" && cat "$scratch/after.log"
echo "$commit against this tree:"
"$build/tests/WindowPictures" compare "$scratch/before" "$scratch/after" 2>/dev/null
