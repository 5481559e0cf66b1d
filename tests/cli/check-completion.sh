#!/bin/bash
# The bash completion of tarvel: what it offers after the words typed so
# far. bash-completion's own helpers are stood in for by the two it uses:
# _init_completion fills in the words, _filedir says what it was asked for.
set -u  # not -e: a completion function may end on a status that is not 0
completion=$1

_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${words[cword]}
  prev=${words[cword - 1]:-}
}
_filedir() { COMPREPLY=("files:${1:-any}"); }
source "$completion"

# offers WORDS... EXPECTED: completes the last of WORDS, compares with EXPECTED.
failed=0
offers() {
  local expected=${*: -1}
  COMP_WORDS=("${@:1:$#-1}")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _tarvel
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: '${COMP_WORDS[*]}' offers '$got', not '$expected'" >&2
    failed=1
  fi
}

offers tarvel --ic "--icon --icons"
offers tarvel --icon --re "--replace"
offers tarvel --icons out --ic ""
offers tarvel "" "files:bmp|dib|wmf|gif|jpg|jpeg|jpe"
offers tarvel --icons "" "files:-d"
offers tarvel --icons out "" "files:bmp|dib|wmf|gif|jpg|jpeg|jpe"
offers tarvel --icon "" "files:any"
offers tarvel --icon out.ico "" "files:bmp|dib|wmf|gif|jpg|jpeg|jpe"
offers tarvel --icons out -- -x "files:bmp|dib|wmf|gif|jpg|jpeg|jpe"
offers tarvel --version "" ""
exit $failed
