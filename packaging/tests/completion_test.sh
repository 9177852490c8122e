#!/usr/bin/env bash
# The bash completion of mivo-cli, sourced into this shell and asked as bash asks it on
# TAB: commands, options of a command, the values of --user, file names.
# Usage: completion_test.sh COMPLETION_FILE MIVO_CLI
set -uo pipefail
completion=$1
cli=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
touch "$dir/cfg.txt" "$dir/p006.bin" "$dir/password"

# shellcheck source=SCRIPTDIR/../completion/mivo-cli
source "$completion"
failed=0

# expect "WORD..." "EXPECTED": completes the last word of the line the way bash does.
expect() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$cli
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _mivo_cli
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [[ $got != "$expected" ]]; then
    echo "FAIL: mivo-cli ${line#* }<TAB>: got \"$got\", expected \"$expected\"" >&2
    failed=1
  fi
}

expect "mivo-cli ex" "export"
expect "mivo-cli i" "import info"
expect "mivo-cli f" "factory-reset firmware"
expect "mivo-cli --v" "--version"
expect "mivo-cli export --pa" "--password --password-file"
expect "mivo-cli info --j" "--json"
expect "mivo-cli import --json -" "--answer-timeout --help --json --output --password --password-file --phone --phone-port --store --tftp-port --user --yes -h -o -y"
expect "mivo-cli export --user " "admin user"
expect "mivo-cli export --yes $dir/c" "$dir/cfg.txt"
expect "mivo-cli firmware $dir/p0" "$dir/p006.bin"
expect "mivo-cli export --password-file $dir/pa" "$dir/password"
expect "mivo-cli export --password-file = $dir/pa" "$dir/password"
expect "mivo-cli import -o $dir/cf" "$dir/cfg.txt"
expect "mivo-cli export --phone " ""
expect "mivo-cli connect --phone-port " ""
expect "mivo-cli v" "validate"
expect "mivo-cli bench --max" "--max-phones"
expect "mivo-cli bench --stat" "--status-listen"
expect "mivo-cli bench --on" "--on-result --on-result-timeout"
expect "mivo-cli bench --token-file $dir/pa" "$dir/password"
expect "mivo-cli bench --inventory $dir/c" "$dir/cfg.txt"
expect "mivo-cli render --template $dir/c" "$dir/cfg.txt"
expect "mivo-cli bench --ports " "auto"
expect "mivo-cli bench --port l" "lo"
expect "mivo-cli render --ex" "--explain"
expect "mivo-cli plan --inv" "--inventory"
expect "mivo-cli plan --li" "--limit"

complete -p mivo-cli | grep -q -- '-F _mivo_cli mivo-cli' ||
  { echo "FAIL: the completion is not registered for mivo-cli" >&2; failed=1; }
exit "$failed"
