#!/usr/bin/env bash
# Screen files in git, set up as the README says: `git diff` shows a changed
# cell as changed rows of the screen source (textconv through scrtool
# decompile), `git merge` merges two branches cell by cell through scrtool
# merge, and a cell changed on both sides stops the merge as a conflict.
. "$(dirname "$0")/lib.sh"
command -v git >/dev/null || { echo "FAIL: git is not installed (apt-get install git)" >&2; exit 1; }
shipped="$VEMRA_DATA_DIR/vemra.scr"
[ -r "$shipped" ] || { echo "no compiled $shipped" >&2; exit 1; }

export PATH="$VEMRA_BIN_DIR:$PATH" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
repo="$E2E_DIR/repo"
fail() { echo "FAIL: $*" >&2; exit 1; }
# One byte of a file: put BYTE (two hex digits) at OFFSET.
poke() { printf "\\x$3" | dd of="$1" bs=1 seek="$2" conv=notrunc status=none; }
# The offset of a cell's character: record, row, column.
cell() { echo $((($1 - 1) * 4000 + ($2 - 1) * 160 + ($3 - 1) * 2)); }

git init -q -b main "$repo" && cd "$repo" || fail "git init"
git config user.name Tester && git config user.email tester@example.invalid
# The set-up of the README.
printf '%s\n' '*.scr diff=screen merge=screen' '*.SCR diff=screen merge=screen' \
  '*.bw diff=screen merge=screen' '*.BW diff=screen merge=screen' >.gitattributes
git config diff.screen.textconv "scrtool decompile"
git config merge.screen.name "screen files, cell by cell"
git config merge.screen.driver "scrtool merge %O %A %B -o %A"
cp "$shipped" screens.scr
git add . && git commit -qm base || fail "commit"

# git diff through textconv: one changed character is one changed row.
poke screens.scr "$(cell 2 3 4)" 41
git diff >"$E2E_DIR/diff.txt" || fail "git diff failed"
[ "$(grep -c '^-|' "$E2E_DIR/diff.txt")" = 1 ] && [ "$(grep -c '^+|' "$E2E_DIR/diff.txt")" = 1 ] ||
  { cat "$E2E_DIR/diff.txt" >&2; fail "git diff does not show one changed row"; }
grep -q '^+|...A' "$E2E_DIR/diff.txt" || { cat "$E2E_DIR/diff.txt" >&2; fail "the new row lacks the A"; }
# The same in a terminal, as a person sees it.
e2e_start env PATH="$PATH" GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null \
  git -C "$repo" --no-pager diff --no-color
e2e_wait_for "@@"
e2e_screen | grep -q '^+|...A' || e2e_fail "git diff in the terminal lacks the changed row"
[ "$(e2e_wait_exit)" = 0 ] || e2e_fail "git diff ended badly"
git commit -qam "A in record 2" || fail "commit"

# Two branches change different cells: the merge is clean and exact.
git checkout -q -b theirs HEAD~1
poke screens.scr "$(($(cell 5 10 20) + 1))" 4e
cat screens.scr <(head -c 4000 "$shipped") >grown.scr && mv grown.scr screens.scr
git commit -qam "record 5 recoloured, a record added" || fail "commit"
git checkout -q main
git merge -q --no-edit theirs >"$E2E_DIR/merge.txt" 2>&1 ||
  { cat "$E2E_DIR/merge.txt" >&2; fail "a merge of different cells stopped"; }
cp "$shipped" expected.scr
poke expected.scr "$(cell 2 3 4)" 41
poke expected.scr "$(($(cell 5 10 20) + 1))" 4e
head -c 4000 "$shipped" >>expected.scr
cmp screens.scr expected.scr || fail "the merged file is not the expected bytes"
rm expected.scr
[ -z "$(git status --porcelain)" ] || fail "the merge left the tree unclean: $(git status --porcelain)"

# A cell changed on both sides: the merge stops, the file keeps ours, the
# cell is named.
git checkout -q -b other HEAD~2
poke screens.scr "$(cell 2 3 4)" 42
git commit -qam "B where main has A" || fail "commit"
git checkout -q main
if git merge --no-edit other >"$E2E_DIR/conflict.txt" 2>&1; then
  fail "a conflicting merge went through"
fi
grep -q 'CONFLICT (content): Merge conflict in screens.scr' "$E2E_DIR/conflict.txt" ||
  { cat "$E2E_DIR/conflict.txt" >&2; fail "git does not report the conflict"; }
grep -q "conflict in record 2, row 3, column 4: base ' ' 17, ours 'A' 17, theirs 'B' 17" \
  "$E2E_DIR/conflict.txt" || { cat "$E2E_DIR/conflict.txt" >&2; fail "the cell is not named"; }
git status --porcelain | grep -q '^UU screens.scr' || fail "screens.scr is not unmerged"
cmp screens.scr <(git show main:screens.scr) || fail "the conflicted file is not ours"
git merge --abort

# Standard input that is a terminal is refused at once, not waited on.
e2e_start "$VEMRA_BIN_DIR/scrtool" diff - "$repo/screens.scr"
[ "$(e2e_wait_exit 5)" = 2 ] || e2e_fail "diff - from a terminal did not end with status 2"
e2e_screen | grep -q 'standard input is a terminal' || e2e_fail "no word on the terminal input"
echo "scrtool in git: ok"
