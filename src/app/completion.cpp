/*
 * Builds a shell's completion script by filling a fixed template with words known when it is asked
 * for. completion_script picks the template by shell name, then puts the command names and the
 * kinds' wire names in place of its two markers. Profile names are not written in: the finished
 * script runs velmoractl at each completion to get them, so it stays right when profiles change,
 * while a new command or kind needs a newly generated script.
 */
#include "app/completion.h"

#include "model/kinds.h"

namespace velmora {
namespace {

// A space goes in only once there is text before it, so {"run", "env"} gives "run env" and an
// empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// Profile names are user text: they are compared and quoted, never evaluated (compgen -W
// would expand $(...) inside a name).
constexpr std::string_view kBash = R"SH(# bash completion for velmoractl
_velmoractl() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "@COMMANDS@" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = completion ]; then
    COMPREPLY=($(compgen -W "bash zsh fish" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = default ] || { [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = which ]; }; then
    COMPREPLY=($(compgen -W "@KINDS@" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 2 ] && [ "${COMP_WORDS[1]}" = env ] && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "--unset --shell" -- "$cur"))
  elif [ "$COMP_CWORD" -eq 3 ] && [ "${COMP_WORDS[2]}" = --shell ]; then
    COMPREPLY=($(compgen -W "bash zsh fish powershell" -- "$cur"))
  elif { [ "$COMP_CWORD" -eq 2 ] && [[ ${COMP_WORDS[1]} == @(run|bind|env|shared-status) ]]; } ||
       { [ "$COMP_CWORD" -eq 3 ] && [ "${COMP_WORDS[1]}" = default ]; }; then
    local name
    while IFS= read -r name; do
      if [[ $name == "$cur"* ]]; then COMPREPLY+=("$(printf '%q' "$name")"); fi
    done < <(command velmoractl run --names 2>/dev/null)
  fi
}
complete -F _velmoractl velmoractl
)SH";

// zsh counts words from 1 with the program itself included, so CURRENT == 2 is the first argument,
// where the bash script tests COMP_CWORD for 1. The (@f) flag splits the names at line ends only,
// which keeps a name with spaces whole. The last line serves both ways of loading: autoloaded, the
// function is already running and completes at once; sourced, it is registered with compdef.
constexpr std::string_view kZsh = R"SH(#compdef velmoractl
# zsh completion for velmoractl
_velmoractl() {
  if (( CURRENT == 2 )); then
    compadd -- @COMMANDS@
  elif (( CURRENT == 3 )) && [[ $words[2] == completion ]]; then
    compadd -- bash zsh fish
  elif (( CURRENT == 3 )) && [[ $words[2] == (default|which) ]]; then
    compadd -- @KINDS@
  elif { (( CURRENT == 3 )) && [[ $words[2] == (run|bind|env|shared-status) ]]; } || { (( CURRENT == 4 )) && [[ $words[2] == default ]]; }; then
    local -a names
    names=("${(@f)$(command velmoractl run --names 2>/dev/null)}")
    compadd -a -- names
  fi
}
if [[ $funcstack[1] == _velmoractl ]]; then _velmoractl "$@"; else compdef _velmoractl velmoractl; fi
)SH";

// The count covers the words before the cursor, program included, so 1 means the first argument is
// being typed. The name lookups sit in single quotes, so fish runs them at completion time and not
// when the script loads.
constexpr std::string_view kFish = R"SH(# fish completion for velmoractl
complete -c velmoractl -f
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 1' -a '@COMMANDS@'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from completion' -a 'bash zsh fish'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from run bind env shared-status' -a '(command velmoractl run --names 2>/dev/null)'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from default which' -a '@KINDS@'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 3; and __fish_seen_subcommand_from default' -a '(command velmoractl run --names 2>/dev/null)'
complete -c velmoractl -n '__fish_seen_subcommand_from env' -l shell -xa 'bash zsh fish powershell'
complete -c velmoractl -n '__fish_seen_subcommand_from env' -l unset
)SH";

}  // namespace

std::optional<std::string> completion_script(std::string_view shell, const std::vector<std::string>& commands) {
  std::string_view tmpl;
  if (shell == "bash")
    tmpl = kBash;
  else if (shell == "zsh")
    tmpl = kZsh;
  else if (shell == "fish")
    tmpl = kFish;
  else
    return std::nullopt;
  // Taken from kAllKinds, so a kind added there is offered without touching the templates.
  std::vector<std::string> kinds;
  for (AppKind k : kAllKinds) kinds.emplace_back(wire_name(k));
  std::string out(tmpl);
  for (const auto& [marker, words] : {std::pair<std::string_view, const std::vector<std::string>&>{"@COMMANDS@", commands},
                                      std::pair<std::string_view, const std::vector<std::string>&>{"@KINDS@", kinds}}) {
    // Only the first occurrence is replaced and the result of find is not tested: each template
    // must hold both markers exactly once. Without one, replace would get npos and throw
    // std::out_of_range.
    const std::size_t at = out.find(marker);
    out.replace(at, marker.size(), joined(words));
  }
  return out;
}

}  // namespace velmora
