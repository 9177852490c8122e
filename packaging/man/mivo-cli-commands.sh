#!/usr/bin/env bash
# Writes the COMMANDS section of mivo-cli's man page, an include file for help2man, from
# the program itself: for every command that `mivo-cli --help` lists, what
# `mivo-cli COMMAND --help` says (description, usage, arguments and options).
# Usage: mivo-cli-commands.sh MIVO_CLI OUTPUT
set -euo pipefail
cli=$1
output=$2

# One command's help as roff: the description a paragraph, "Usage:" and the headings their
# own paragraphs, each option or argument a tagged paragraph. An entry is "  NAMES" padded
# to column 30, then its description; names that fill the column are alone on their line
# and the description follows on the next, indented by 30 blanks.
help_to_roff() {
  awk '
    function roff(text) {
      gsub(/\\/, "\\e", text)
      gsub(/-/, "\\-", text)
      sub(/^[.'"'"']/, "\\\\\\&&", text)
      return text
    }
    function trim(text) {
      sub(/^ +/, "", text)
      sub(/ +$/, "", text)
      return text
    }
    function entry(names, description) {
      print ".TP"
      print "\\fB" roff(trim(names)) "\\fR"
      if (description != "") print roff(trim(description))
    }
    pending != "" {
      if ($0 ~ /^                              [^ ]/) {
        entry(pending, $0)
        pending = ""
        next
      }
      entry(substr(pending, 1, 30), substr(pending, 31))
      pending = ""
    }
    /^$/ { next }
    /^[^ ].*:$/ || /^Usage: / { print ".PP"; print roff($0); next }
    /^  [^ ]/ { pending = $0; next }
    { print ".PP"; print roff($0) }
    END { if (pending != "") entry(substr(pending, 1, 30), substr(pending, 31)) }
  '
}

commands=$("$cli" --help | sed -n -E '/^Subcommands:/,$ s/^  ([a-z][a-z-]*) .*/\1/p')
[ -n "$commands" ] || { echo "mivo-cli-commands.sh: $cli --help lists no command" >&2; exit 1; }
{
  echo "[COMMANDS]"
  for command in $commands; do
    echo ".SS \"${command//-/\\-}\""
    "$cli" "$command" --help | help_to_roff
  done
} >"$output.new"
mv "$output.new" "$output"
