/*
 * Builds the text of a shell completion script by filling one of three fixed templates. Each
 * template holds markers where the command names and profile kinds belong, and completion_script
 * picks the template, turns its word lists into text and replaces the markers. The lists are
 * therefore fixed when the script is generated, while profile names are looked up each time the
 * user completes a word. No state is kept between calls.
 */
#include "app/completion.h"

#include <algorithm>

#include "model/kinds.h"

namespace velmora {
namespace {

// Puts a space only between words, so {"run", "bind"} gives "run bind" and an empty list gives an
// empty string. Nothing is quoted, so a word containing a space would read as two in the script.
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
  elif [ "$COMP_CWORD" -eq 2 ] && [[ ${COMP_WORDS[1]} == @(run|bind|env|shared-status) ]]; then
    local name kind=${cur%%/*}
    if [[ $cur == */* && $kind == @(@KIND_ALTERNATIVES@) ]]; then
      # KIND/...: that kind's profiles only, each as KIND/NAME.
      while IFS= read -r name; do
        if [[ $kind/$name == "$cur"* ]]; then COMPREPLY+=("$(printf '%q' "$kind/$name")"); fi
      done < <(command velmoractl run --names "$kind" 2>/dev/null)
    else
      # A name that two kinds share is listed as KIND/NAME, and offered for its name too.
      while IFS= read -r name; do
        if [[ $name == "$cur"* ]] || { [[ $cur != */* ]] && [[ $name == @(@KIND_ALTERNATIVES@)/"$cur"* ]]; }; then
          COMPREPLY+=("$(printf '%q' "$name")")
        fi
      done < <(command velmoractl run --names 2>/dev/null)
    fi
  elif [ "$COMP_CWORD" -eq 3 ] && [ "${COMP_WORDS[1]}" = default ]; then
    local name
    while IFS= read -r name; do
      if [[ $name == "$cur"* ]]; then COMPREPLY+=("$(printf '%q' "$name")"); fi
    done < <(command velmoractl run --names "${COMP_WORDS[2]}" 2>/dev/null)
  fi
}
complete -F _velmoractl velmoractl
)SH";

// CURRENT counts the command itself as 1, so 2 here is the position that COMP_CWORD calls 1 in
// bash. The names are filtered by hand and added with -U, which turns off zsh's own matching;
// without it a KIND/NAME entry would be dropped when the user typed only the start of NAME. The
// last line serves both ways of loading: autoloaded as _velmoractl, the body must call the
// function it has just defined, while a sourced script registers it with compdef.
constexpr std::string_view kZsh = R"SH(#compdef velmoractl
# zsh completion for velmoractl
_velmoractl() {
  if (( CURRENT == 2 )); then
    compadd -- @COMMANDS@
  elif (( CURRENT == 3 )) && [[ $words[2] == completion ]]; then
    compadd -- bash zsh fish
  elif (( CURRENT == 3 )) && [[ $words[2] == (default|which) ]]; then
    compadd -- @KINDS@
  elif (( CURRENT == 3 )) && [[ $words[2] == (run|bind|env|shared-status) ]]; then
    local -a names offered
    local name cur=$words[CURRENT] kind=${words[CURRENT]%%/*}
    if [[ $cur == */* && $kind == (@KIND_ALTERNATIVES@) ]]; then
      # KIND/...: that kind's profiles only, each as KIND/NAME.
      names=("${(@f)$(command velmoractl run --names "$kind" 2>/dev/null)}")
      for name in $names; do [[ $kind/$name == "$cur"* ]] && offered+=("$kind/$name"); done
    else
      # A name that two kinds share is listed as KIND/NAME, and offered for its name too.
      names=("${(@f)$(command velmoractl run --names 2>/dev/null)}")
      for name in $names; do
        if [[ $name == "$cur"* ]] || { [[ $cur != */* ]] && [[ $name == (@KIND_ALTERNATIVES@)/"$cur"* ]]; }; then offered+=("$name"); fi
      done
    fi
    compadd -U -a -- offered
  elif (( CURRENT == 4 )) && [[ $words[2] == default ]]; then
    local -a names
    names=("${(@f)$(command velmoractl run --names "$words[3]" 2>/dev/null)}")
    compadd -a -- names
  fi
}
if [[ $funcstack[1] == _velmoractl ]]; then _velmoractl "$@"; else compdef _velmoractl velmoractl; fi
)SH";

// `commandline -opc` gives the words before the cursor, the command included, so a count of 1
// means the first argument is being typed and [3] is the kind after `default`. Fish filters the
// candidates itself, so no prefix test is needed. The opening -f turns off file names. The lists
// land inside single quotes, which a quote in a word would end.
constexpr std::string_view kFish = R"SH(# fish completion for velmoractl
complete -c velmoractl -f
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 1' -a '@COMMANDS@'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from completion' -a 'bash zsh fish'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from run bind env shared-status' -a '(command velmoractl run --names 2>/dev/null)'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 2; and __fish_seen_subcommand_from default which' -a '@KINDS@'
complete -c velmoractl -n 'test (count (commandline -opc)) -eq 3; and __fish_seen_subcommand_from default' -a '(command velmoractl run --names (commandline -opc)[3] 2>/dev/null)'
complete -c velmoractl -n '__fish_seen_subcommand_from env' -l shell -xa 'bash zsh fish powershell'
complete -c velmoractl -n '__fish_seen_subcommand_from env' -l unset
)SH";

}  // namespace

// The shell name must match exactly: "Bash" or an empty string gives nullopt.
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
  std::vector<std::string> kinds;
  for (AppKind k : kAllKinds) kinds.emplace_back(wire_name(k));
  // The same list as a pattern: kinds "a" and "b" become "a|b", which the bash and zsh templates
  // place inside a group to test the part before the slash. This relies on no kind name containing
  // a space.
  std::string alternatives = joined(kinds);
  std::replace(alternatives.begin(), alternatives.end(), ' ', '|');
  std::string out(tmpl);
  const std::pair<std::string_view, std::string> markers[] = {
      {"@COMMANDS@", joined(commands)}, {"@KINDS@", joined(kinds)}, {"@KIND_ALTERNATIVES@", alternatives}};
  for (const auto& [marker, text] : markers) {
    // The search resumes after the inserted text, so that text is not scanned again for the same
    // marker: "a b" put in at offset 10 continues at 13. A marker the template lacks, such as
    // @KIND_ALTERNATIVES@ in fish, is simply skipped.
    for (std::size_t at = out.find(marker); at != std::string::npos; at = out.find(marker, at + text.size()))
      out.replace(at, marker.size(), text);
  }
  return out;
}

}  // namespace velmora
