# Sourced by the manual page and completion tests: what a program's --help offers.
#   help_words PROGRAM   prints "COMMAND OPTION" for every option of every command's --help
#                        ("-" as COMMAND for the program's own options), and "- COMMAND" for
#                        every command
help_options() {  # help text on stdin: the options of its "Options:" list, one a line
    awk '/^[A-Za-z].*:$/ { section = $0; next }
         section == "Options:" && /^  +-/ {
             sub(/^ +/, ""); split($0, column, /   +/)
             n = split(column[1], words, /[ ,]+/)
             for (i = 1; i <= n; i++) if (words[i] ~ /^--?[A-Za-z]/) {
                 sub(/[=<\[].*/, "", words[i]); print words[i]
             }
         }'
}
help_commands() {  # help text on stdin: the commands of its "Subcommands:" list
    awk '/^[A-Za-z].*:$/ { section = $0; next }
         section == "Subcommands:" && /^  +[a-z]/ { print $1 }'
}
help_words() {
    local program=$1 help command
    help=$("$program" --help) || { echo "FAIL: $program --help" >&2; return 1; }
    help_options <<< "$help" | sed 's/^/- /'
    for command in $(help_commands <<< "$help"); do
        echo "- $command"
        "$program" "$command" --help | help_options | sed "s/^/$command /"
    done
}
