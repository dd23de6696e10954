#!/usr/bin/env bash
# The README's benchmark tables are the benchmarks' own output: each table
# stands between <!-- bench:NAME --> and <!-- /bench:NAME --> in the README
# and in what the benchmark programs print.
#
#   readme_figures.sh update README OUTPUT...   put the tables of OUTPUT into README
#   readme_figures.sh check README OUTPUT...    fail, naming table, row and column,
#                                               where a figure of OUTPUT differs
#   readme_figures.sh check-bytes README BINDIR PROGRAM...
#                                               check against PROGRAM --bytes-only
#
# check compares only the rows and columns OUTPUT has, so a run that leaves
# out the figures that depend on timing checks the rest.
set -euo pipefail

usage() { echo "usage: $0 update|check README OUTPUT... | check-bytes README BINDIR PROGRAM..." >&2; exit 2; }
[ $# -ge 3 ] || usage
mode="$1" readme="$2"
shift 2
case "$mode" in update | check | check-bytes) ;; *) usage ;; esac
[ -f "$readme" ] || { echo "$0: $readme: no such file" >&2; exit 2; }

if [ "$mode" = check-bytes ]; then
  bindir="$1"
  shift
  [ $# -ge 1 ] || usage
  out="$(mktemp -d "${TMPDIR:-/tmp}/vemra-figures.XXXXXX")"
  trap 'rm -rf "$out"' EXIT
  files=()
  for program in "$@"; do
    "$bindir/$program" --bytes-only >"$out/$program.md" ||
      { echo "$0: $program --bytes-only failed (status $?)" >&2; exit 1; }
    files+=("$out/$program.md")
  done
  "$0" check "$readme" "${files[@]}"
  exit
fi

# Tables of the outputs as lines "NAME<TAB>table line"; an unclosed table is
# an error.
tables="$(awk '
  /^<!-- bench:[A-Za-z0-9_-]+ -->$/ { name = $2; sub(/^bench:/, "", name); next }
  /^<!-- \/bench:[A-Za-z0-9_-]+ -->$/ { name = ""; next }
  name != "" { print name "\t" $0 }
  END { if (name != "") { print "unclosed table " name > "/dev/stderr"; exit 1 } }
' "$@")"
[ -n "$tables" ] || { echo "$0: no tables in $*" >&2; exit 1; }

if [ "$mode" = update ]; then
  tmp="$(mktemp "$readme.XXXXXX")" list="$(mktemp)"
  trap 'rm -f "$tmp" "$list"' EXIT
  printf '%s\n' "$tables" >"$list"
  awk -v readme="$readme" '
    BEGIN { FS = "\t" }
    NR == FNR { body[$1] = body[$1] substr($0, length($1) + 2) "\n"; next }
    /^<!-- bench:[A-Za-z0-9_-]+ -->$/ {
      name = $0; sub(/^<!-- bench:/, "", name); sub(/ -->$/, "", name)
      print
      if (name in body) { printf "%s", body[name]; skip = 1; done[name] = 1 }
      next
    }
    /^<!-- \/bench:[A-Za-z0-9_-]+ -->$/ { skip = 0 }
    !skip { print }
    END {
      for (n in body) if (!(n in done)) { print readme ": no place for table " n " (<!-- bench:" n " -->)" > "/dev/stderr"; bad = 1 }
      exit bad
    }
  ' "$list" "$readme" >"$tmp"
  cat "$tmp" >"$readme"
  echo "$readme: tables updated"
  exit 0
fi

# check
{ printf '%s\n' "$tables"; echo "=== README"; cat "$readme"; } | awk -v readme="$readme" '
  function cells(line, out,    n, i) {
    sub(/^[ \t]*\|/, "", line); sub(/\|[ \t]*$/, "", line)
    n = split(line, out, "|")
    for (i = 1; i <= n; ++i) { gsub(/^[ \t]+|[ \t]+$/, "", out[i]) }
    return n
  }
  # One table line of table t into side s (bench or readme).
  function take(s, t, line,    c, n, i) {
    n = cells(line, c)
    if (c[1] ~ /^-*$/ && c[2] ~ /^-+$/) return          # the rule under the header
    if (!((s, t) in nhead)) {
      # A header seen again (a second "ncurses") is told by its place.
      nhead[s, t] = n
      for (i = 1; i <= n; ++i) {
        seen[s, t, c[i]]++
        head[s, t, i] = c[i] (seen[s, t, c[i]] > 1 ? " (" seen[s, t, c[i]] ")" : "")
      }
      return
    }
    rows[s, t] = rows[s, t] SUBSEP c[1]
    for (i = 2; i <= n; ++i) val[s, t, c[1], head[s, t, i]] = c[i]
    have[s, t, c[1]] = 1
  }
  BEGIN { FS = "\t"; side = "bench" }
  side == "bench" && /^=== README$/ { side = "readme"; next }
  side == "bench" { t = $1; if (!(t in names)) { names[t] = 1; order[++nt] = t }
                    take("bench", t, substr($0, length(t) + 2)); next }
  /^<!-- bench:[A-Za-z0-9_-]+ -->$/ { cur = $0; sub(/^<!-- bench:/, "", cur); sub(/ -->$/, "", cur); inreadme[cur] = 1; next }
  /^<!-- \/bench:[A-Za-z0-9_-]+ -->$/ { cur = ""; next }
  cur != "" && /^\|/ { take("readme", cur, $0) }
  function complain(msg) { print readme ": " msg > "/dev/stderr"; bad++ }
  END {
    for (k = 1; k <= nt; ++k) {
      t = order[k]
      if (!(t in inreadme)) { complain("no table " t " (<!-- bench:" t " -->)"); continue }
      for (i = 2; i <= nhead["bench", t]; ++i) {
        h = head["bench", t, i]; found = 0
        for (j = 2; j <= nhead["readme", t]; ++j) if (head["readme", t, j] == h) found = 1
        if (!found) complain("table " t " has no column \"" h "\"")
        else col[t, h] = 1
      }
      n = split(substr(rows["bench", t], 2), labels, SUBSEP)
      for (r = 1; r <= n; ++r) {
        l = labels[r]
        if (!(("readme", t, l) in have)) { complain("table " t " has no row \"" l "\""); continue }
        for (i = 2; i <= nhead["bench", t]; ++i) {
          h = head["bench", t, i]
          if (!((t, h) in col)) continue
          want = val["bench", t, l, h]; got = val["readme", t, l, h]
          if (want != got)
            complain("table " t ", row \"" l "\", column \"" h "\": the README says " got ", the benchmark gives " want)
        }
      }
      n = split(substr(rows["readme", t], 2), labels, SUBSEP)
      for (r = 1; r <= n; ++r)
        if (!(("bench", t, labels[r]) in have))
          complain("table " t " has a row \"" labels[r] "\" that the benchmark does not print")
    }
    if (bad) {
      print bad " difference(s) between " readme " and the benchmarks: run make readme-figures" > "/dev/stderr"
      exit 1
    }
    print readme ": the benchmark figures are current (" nt " tables)"
  }
'
