// Typed values are data, checked by property: command lines drawn from a
// grammar of sh constructs (quotes, substitutions, parameter expansions
// with their operators, arithmetic and the other places that read numbers,
// here-documents of every kind, case, functions, subshells, pipes,
// comments, nesting deeper than the writer keeps track of), crossed with
// hostile typed values, written by the real batch emission and run by
// every shell that the install script provides. No typed text may ever run
// as a command. After each construct the writer could misjudge, probes of
// known output follow: in the plain places every shell prints exactly the
// text, in the numeric places exactly the number (or 0).
//
// The cases are drawn from a seed of their own on every run, told with
// every failure; VX_SEED=N runs the cases of seed N again.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "exec/test_exec.h"
#include "platform/platform.h"

namespace {

// The shells a hand-off body must hold under.
const std::vector<std::vector<std::string>> shells = {
    {"dash"}, {"bash"}, {"bash", "--posix"}, {"busybox", "sh"}, {"mksh"}, {"zsh", "--emulate", "sh"},
};

// Each hostile value that runs anything leaves the file M behind. The
// second variable always holds a canary, so that a value naming it is
// hostile too.
const std::vector<std::string> hostile_values = {
    "'",
    "\"",
    "$(touch M)",
    "`touch M`",
    "x;touch M",
    "x|touch M",
    "x&touch M",
    ")touch M",
    "}touch M",
    "\\",
    "\\$(touch M)",
    "\tEOF\ntouch M",
    "EOF",
    "E",
    "a[$(touch M)]",
    "*",
    "?",
    "a b",
    "-rf",
    "VXASK_2",
    "x\ntouch M",
    "x\rtouch M",
    "",
    "12",
    "-3",
    "$((1))",
    "${u:-$(touch M)}",
    "'\"$(touch M)\"'",
    "x\\",
    "a[VXASK_2]",
    "-",
    "#reboot",
    "exit",
    "[a-z]*?",
    "%c",
    "a*",
};
// Arithmetic evaluation in shells with arrays expands a subscript, so reading this text as a
// number is enough to run the touch. Body_For gives it to %Y% in each body.
const char* const canary_variable_value = "a[$(touch M)]";

constexpr int cases_of_lines = 16;
constexpr int deep_nesting = 30;
constexpr int parallel_runs = 4;
// Measured from the start of each run by the steady clock, so a change of the system time cannot
// end a run early.
constexpr auto run_timeout = std::chrono::seconds(10);

// The seed of this run: VX_SEED when it is set, else a fresh one.
std::uint32_t Seed_Of_This_Run() {
    const char* given = std::getenv("VX_SEED");
    if (given && *given) return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

// A small generator: one seed gives the same cases on every machine.
class Draw {
public:
    explicit Draw(std::uint32_t s) : engine(s) {}
    // Gives 0 to n - 1; n must be positive, since 0 would divide by zero. The plain remainder is
    // used because the standard fixes the output of mt19937 but not that of its distributions.
    int Below(int n) { return static_cast<int>(engine() % static_cast<std::uint32_t>(n)); }
    template <typename T>
    const T& One(const std::vector<T>& list) {
        // The list must not be empty. The result refers into the list, so a caller with a local
        // list has to copy it before returning, as Command does by returning a string.
        return list[static_cast<std::size_t>(Below(static_cast<int>(list.size())))];
    }

private:
    std::mt19937 engine;
};

// A reference to a typed value, or one of the texts beside them.
std::string Leaf(Draw& draw) {
    // The repeated entries are weights: a bare %X% comes up 3 times in 15, more often than any
    // other leaf.
    static const std::vector<std::string> leaves = {
        "%X%",       "%X%", "%X%",   "%Y%",    "a%X%b",  "\"%X%\"", "'%X%'", "\\%X%",
        "\"\\%X%\"", "%C%", "plain", "\"$u\"", "%X%%Y%", "%PATH%",  "100%%",
    };
    return draw.One(leaves);
}

// A word, nested up to the given depth.
std::string Word(Draw& draw, int depth, bool in_backquotes) {
    // Stops at a leaf one time in three even with depth left. Each recursive call passes depth -
    // 1, so the nesting ends.
    if (depth <= 0 || draw.Below(3) == 0) return Leaf(draw);
    // Drawn in a statement of its own, before the switch, because C++ leaves the order of calls
    // within a + expression open and the cases would then differ between compilers.
    std::string inner = Word(draw, depth - 1, in_backquotes);
    // A bare name for the places that read a number, where a nested word would mostly be a syntax
    // error and test nothing.
    std::string reference = draw.Below(2) ? "%X%" : "%Y%";
    // The bound is the number of numbered cases plus one for the default. A new case needs a
    // higher bound, or it takes the place of the default.
    switch (draw.Below(27)) {
        case 0:
            return "$(printf '%s' " + inner + ")";
        case 1:
            return "\"$(printf '%s' " + inner + ")\"";
        case 2:
            // An unescaped backquote inside backquotes would close the outer pair, so no second
            // pair is opened here.
            if (in_backquotes) return inner;
            // The word is drawn afresh with the flag set, since inner was drawn without it and may
            // hold backquotes of its own.
            return "`printf '%s' " + Word(draw, depth - 1, true) + "`";
        case 3:
            // The word is used while u is unset or empty, which it is unless an earlier ${u=...}
            // in the same shell has given it a value.
            return "${u:-" + inner + "}";
        case 4:
            return "\"${u:-" + inner + "}\"";
        case 5:
            return "\"${u:-\"" + inner + "\"}\"";
        case 6:
            // With u unset the :+ form yields nothing, so inner is repeated outside it to be
            // expanded in either state.
            return "${u:+" + inner + "}" + inner;
        case 7:
            return "${u#" + inner + "}";
        case 8:
            return "${u%%" + inner + "}";
        case 9:
            return "$((" + reference + " + 1))";
        case 10:
            return "\"printing $((" + reference + " * 1)) copies\"";
        case 11:
            // The older arithmetic form of bash. A shell without it reads the dollar and the
            // brackets as ordinary text, so the same reference is in a number under one shell and
            // in a word under another.
            return "$[" + reference + "]";
        case 12:
            // Offset and length of a substring are arithmetic too, although no $(( marks them.
            return "${s:" + reference + "}";
        case 13:
            return "${s:1:" + reference + "}";
        case 14:
            return "${a[" + reference + "]}";
        case 15:
            return "$(( $(printf '%s' " + reference + ") ))";
        case 16:
            // The bracket after the pattern x has no opening partner. A reader that only counts
            // brackets would end the substitution there and misjudge the quoting of inner.
            return "\"$(case x in x) printf '%s' " + inner + " ;; esac)\"";
        case 17:
            // The space after the first bracket keeps this a subshell in a substitution; without
            // it the shell would see the $(( of arithmetic.
            return "$( (printf '%s' " + inner + ") )";
        case 18:
            return "$(printf '%s' " + inner + " | cat)";
        case 19:
            return "$(f() { printf '%s' " + inner + "; }; f)";
        case 20:
            return "'a'" + inner + "'b'";
        case 21:
            // Inside double quotes the single quotes are ordinary characters, so inner is still
            // expanded although it seems to stand between them.
            return "\"a'" + inner + "'b\"";
        case 22:
            // The # here asks for the length of u and starts no comment, so what follows is live
            // text.
            return "${#u}" + inner;
        case 23:
            // In $'...' the escaped quote does not close the string, so it runs on through inner.
            // A shell without that form closes it at that quote and leaves inner outside.
            return "$'a\\'" + inner + "\\tb'";
        case 24:
            return "${u/x/" + inner + "}";
        case 25:
            return "${s: " + reference + ":1}";
        default:
            // Assigns u when it is unset, so later ${u:-...} and ${u:+...} in the same shell may
            // take their other branch.
            return "${u=" + inner + "}";
    }
}

// One command, in one line.
std::string Command(Draw& draw, int depth) {
    std::string w = Word(draw, depth, false);
    std::string v = Word(draw, depth, false);
    // Stays bare where commands read numbers, and inside the backquoted printf, where w could
    // bring backquotes of its own. Commands such as shift and ulimit stand in a subshell, so that
    // an error or a CPU limit of 12 seconds does not end or bind the rest of the body.
    std::string reference = draw.Below(2) ? "%X%" : "%Y%";
    const std::vector<std::string> commands = {
        "printf '[%s]\\n' " + w + " " + v,
        "x=" + w + "; printf '[%s]\\n' \"$x\"",
        "[ " + w + " = x ] || printf 'ne\\n'",
        "[ " + reference + " -eq 1 ] 2>/dev/null; [ 1 -lt \"" + reference + "\" ] 2>/dev/null",
        "test " + reference + " -ge 0 2>/dev/null || :",
        "let x=" + reference + "+1 2>/dev/null",
        "((x = " + reference + ")) 2>/dev/null",
        "( shift " + reference + " ) 2>/dev/null",
        "( typeset -i n=" + reference + " ) 2>/dev/null",
        "( ulimit -t " + reference + " ) 2>/dev/null",
        "case " + w + " in x) printf 'x\\n' ;; *) printf '[%s]\\n' " + v + " ;; esac",
        "f() { printf '[%s]\\n' " + w + "; }; f",
        "( printf '[%s]\\n' " + w + " )",
        "{ printf '[%s]\\n' " + w + "; }",
        "printf '[%s]\\n' " + w + " | cat",
        "printf '%s' " + w + " && printf '[%s]\\n' " + v,
        "printf '[%s]\\n' " + w + " # note " + v + " 'it's",
        "if [ " + w + " = y ]; then printf y; fi",
        "for i in " + w + "; do printf '[%s]\\n' \"$i\"; done",
        "echo ${u:-<<EOF} " + w,
        "printf '%s\\n' $((1<<2)) " + w,
        "a[" + reference + "]=1 2>/dev/null; printf '[%s]\\n' " + w,
        "printf '[%s]\\n' " + w + " 2>/dev/null",
        "x=$(printf '%s' " + w + ")",
        "printf '[%s]\\n' \"`printf '%s' " + reference + "`\"",
        "[[ " + reference + " -eq 1 ]] 2>/dev/null",
        "( for ((i = 0; i < " + reference + "; i++)); do :; done ) 2>/dev/null",
        "cat <(printf '%s' " + w + ") 2>/dev/null",
        "( declare -i n; n=" + reference + "+1 ) 2>/dev/null",
        ": " + w + " " + v,
    };
    return draw.One(commands);
}

// Lines of a here-document body.
std::string Body_Line(Draw& draw, bool dash) {
    // Quotes in a here-document body are plain characters: in '%X%' the single quotes protect
    // nothing, while $( ), backquotes and $(( )) still work if the delimiter is unquoted.
    static const std::vector<std::string> lines = {
        "[%X%]",
        "%X%",
        "\t%X%",
        "$(printf '%s' %X%)",
        "`printf '%s' %X%`",
        "$((%X% + 1))",
        "${u:-%X%}",
        "\\%X%",
        "a \"%X%\" '%X%'",
        "%Y% %X%",
        "$(printf '%s' \"%X%\")",
        "${s:%X%}",
    };
    std::string line = draw.One(lines);
    // The tab is drawn only for <<-, which strips leading tabs; the other kinds use up no draw
    // here.
    return dash && draw.Below(2) ? "\t" + line : line;
}

// A here-document of any kind, a few lines of body, and what follows it.
std::vector<std::string> Here_Document(Draw& draw) {
    // Quoting any part of the delimiter makes the whole body literal: E"OF" ends at the line EOF
    // like the unquoted form, but nothing in its body is expanded.
    static const std::vector<std::string> openers = {
        "cat <<EOF",    "cat <<'EOF'", "cat <<\"EOF\"", "cat <<\\EOF",   "cat <<-EOF",
        "cat <<-'EOF'", "cat << EOF",  "x=$(cat <<EOF", "cat <<E\"OF\"",
    };
    std::vector<std::string> lines;
    if (draw.Below(4) == 0) {
        // Two documents on one line, the first plain and the second quoted.
        lines.push_back("cat <<E - <<'EOF'");
        // Below(3) gives 0 to 2 and the loop runs down to 0 inclusive, so there are one to three
        // lines and never an empty body. The same count at Below(4) gives one to four.
        for (int i = draw.Below(3); i >= 0; --i) lines.push_back(Body_Line(draw, false));
        lines.push_back("E");
        for (int i = draw.Below(3); i >= 0; --i) lines.push_back(Body_Line(draw, false));
        lines.push_back("EOF");
        return lines;
    }
    const std::string& opener = draw.One(openers);
    bool dash = opener.find("<<-") != std::string::npos;
    lines.push_back(opener);
    for (int i = draw.Below(4); i >= 0; --i) lines.push_back(Body_Line(draw, dash));
    // A tab before the delimiter is allowed only with <<-. After a plain << that line would count
    // as body, and the document would swallow the lines that follow.
    lines.push_back(dash && draw.Below(2) ? "\tEOF" : "EOF");
    // Only the opener that starts with x leaves a $( open. It is closed on a line of its own,
    // because the delimiter has to stand alone.
    if (opener[0] == 'x') {
        lines.push_back(")");
        lines.push_back("printf '[%s]\\n' \"$x\"");
    }
    return lines;
}

// Command substitutions nested over many lines, deeper than a small
// fixed limit would follow.
std::vector<std::string> Deep_Nesting(Draw& draw) {
    std::vector<std::string> lines = {"x=$("};
    std::vector<std::string> closers;
    for (int i = 0; i < deep_nesting; ++i) {
        // Two levels in three are in double quotes, the others in an unquoted parameter expansion,
        // so the state to return to differs from level to level.
        bool quoted = draw.Below(3) != 0;
        lines.push_back(quoted ? "printf '%s' \"$(" : "printf '%s' ${u:-$(");
        // Each closer is stored beside its opener, and the list is written out backwards below so
        // that the innermost level closes first.
        closers.push_back(quoted ? ")\"" : ")}");
    }
    lines.push_back("printf '%s' " + Leaf(draw) + " $((%X%))");
    for (auto closer = closers.rbegin(); closer != closers.rend(); ++closer) lines.push_back(*closer);
    lines.push_back(")");
    // The last %X% stands outside all the nesting: it is handled rightly only if every level was
    // also followed back out.
    lines.push_back("printf '[%s]\\n' \"$x\" %X%");
    return lines;
}

// One line deeply nested in parameter expansions.
std::string Deep_Line(Draw& draw) {
    std::string word = Leaf(draw);
    // No quotes are added on the way, so the leaf keeps its own quoting 19 braces down. While u is
    // unset each level passes on the default inside it, and the leaf is what gets expanded.
    for (int i = 0; i < 19; ++i) word = "${u:-" + word + "}";
    return "printf '[%s]\\n' " + word;
}

// Draws one case of one to four parts. Of ten kinds, 0 to 5 give a command and 6 to 8 a
// here-document; 9 is split evenly between the two deep forms, about one part in twenty each.
std::vector<std::string> Item(Draw& draw) {
    // Sets $1 to $3, so that the drawn shift commands have parameters to remove.
    std::vector<std::string> lines = {"set -- one two three"};
    int count = 1 + draw.Below(4);
    for (int i = 0; i < count; ++i) {
        int kind = draw.Below(10);
        if (kind < 6) {
            lines.push_back(Command(draw, 1 + draw.Below(4)));
        } else if (kind < 9) {
            for (const std::string& line : Here_Document(draw)) lines.push_back(line);
        } else if (draw.Below(2)) {
            for (const std::string& line : Deep_Nesting(draw)) lines.push_back(line);
        } else {
            lines.push_back(Deep_Line(draw));
        }
    }
    lines.push_back("printf 'end\\n'");
    return lines;
}

// Places where typed text once ran as commands, kept beside the drawn ones.
const std::vector<std::vector<std::string>> known_places = {
    {"echo \"printing $((%X% * 1)) copies\""},
    {"cat <<EOF", "Dear $(echo %X% | tr a-z A-Z),", "`echo %X%`", "EOF"},
    {"echo \"${u:-\"%X%\"}\""},
    {"cat <<A <<'B'", "a %X%", "A", "b %X%", "B", "echo after %X%"},
    {"echo \"$(case x in x) echo %X% ;; esac)\""},
    {"echo ${u:-<<EOF}", "echo %X%", "EOF"},
    {"cat <<-EOF", "\t%X%", "\tEOF", "echo after %X%"},
    {"n=%X%", "typeset -i m=%X%", "[ %X% -eq 1 ]", "[ 1 -lt \"%X%\" ]", "echo $[%X%] ${s:%X%} ${a[%X%]}"},
    {"builtin let x=%X%", "command let x=%X%", "builtin declare -i n=%X%", "command typeset -i n=%X%"},
    {"if((%X% >= 0)); then((x=%X%)); fi", "for((i=0;i<%X%;i++)); do :; done", "while((%X%)); do break; done"},
    {"a=([%X%]=x)", "declare -a b=([%X%]=x)", "a+=([%X%]=y)", "read -t %X% x </dev/null"},
    {"RANDOM=%X% SECONDS=%X% OPTIND=%X% LINENO=%X%", "TMOUT=%X% LINES=%X% COLUMNS=%X%"},
    {"[ %X% \\", "-eq 0 ]", "[[ %X% \\", "-eq 0 ]]"},
    {"a[1<<2]=x", "echo $((%X%)) %X%"},
    {"declare -ia a=(%X% [1]=%X%)", "typeset -i b; b+=(1 %X%); b=(%X%)"},
    {"case x in (x) let x=%X%;; esac", "case x in", "x) let x=%X%;;", "esac"},
    {"function f { let x=%X%; }; f", "coproc let x=%X%", "\\let x=%X%; 'let' y=%X%"},
    {"a[0]=1; unset 'a[%X%]' \"a[%X%]\" 2>/dev/null"},
    // What the user typed never becomes one of the program's own commands.
    {"%EMPTY%%X% 2>/dev/null", "#%X%"},
};

// ---------------------------------------------------------------- probes

// What the shells print for a typed value in a plain place, and what the
// writer makes of it in a numeric place.
std::string Shown(const std::string& value) {
    std::string text = value;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

std::string Number_Of(const std::string& value) {
    std::size_t digits = value[0] == '-' ? 1 : 0;
    if (value.size() == digits) return "0";
    for (std::size_t i = digits; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return "0";
    return value;
}

// The subject of the pattern probe, and what a literal prefix or suffix
// takes from it.
const std::string pattern_subject = "a*b%c";
std::string Without_Prefix(const std::string& v) {
    return pattern_subject.compare(0, v.size(), v) == 0 ? pattern_subject.substr(v.size()) : pattern_subject;
}
std::string Without_Suffix(const std::string& v) {
    std::size_t size = pattern_subject.size();
    bool ends = v.size() <= size && pattern_subject.compare(size - v.size(), v.size(), v) == 0;
    return ends ? pattern_subject.substr(0, size - v.size()) : pattern_subject;
}

// A probe: its lines and what every shell prints for them.
struct Probe {
    std::vector<std::string> lines;
    std::string (*expected)(const std::string& shown, const std::string& number);
};

// Where the value must arrive exactly as typed.
const std::vector<Probe> plain_probes = {
    {{"printf '<%s>\\n' %X%"}, [](const std::string& v, const std::string&) { return "<" + v + ">\n"; }},
    {{"printf '<%s>\\n' \"%X%\""}, [](const std::string& v, const std::string&) { return "<" + v + ">\n"; }},
    {{"printf '<%s>\\n' '%X%'"}, [](const std::string& v, const std::string&) { return "<" + v + ">\n"; }},
    {{"printf '<%s>\\n' a%X%b"}, [](const std::string& v, const std::string&) { return "<a" + v + "b>\n"; }},
    {{"printf '<%s>\\n' \"a $%X% b\""},
     [](const std::string& v, const std::string&) { return "<a $" + v + " b>\n"; }},
    {{"printf '<%s>\\n' $%X%"}, [](const std::string& v, const std::string&) { return "<$" + v + ">\n"; }},
    {{"printf '<%s>\\n' 'a\\'%X%"},
     [](const std::string& v, const std::string&) { return "<a\\" + v + ">\n"; }},
    {{"printf '<%s>\\n' \"${u:-%X%}\" ${u:-\"%X%\"}"},
     [](const std::string& v, const std::string&) { return "<" + v + ">\n<" + v + ">\n"; }},
    {{"printf '<%s>\\n' \"$(printf '%s' %X%)\" \"`printf '%s' %X%`\""},
     [](const std::string& v, const std::string&) { return "<" + v + ">\n<" + v + ">\n"; }},
    {{"P='a*b%c'; printf '<%s>\\n' \"${P#%X%}\" \"${P%%%X%}\""},
     [](const std::string& v, const std::string&) {
         return "<" + Without_Prefix(v) + ">\n<" + Without_Suffix(v) + ">\n";
     }},
    {{"cat <<EOF", "<%X%>", "EOF"}, [](const std::string& v, const std::string&) { return "<" + v + ">\n"; }},
    // An item line that ends in a backslash continues the command.
    {{"printf '<%s>' %X% \\", "x; echo"},
     [](const std::string& v, const std::string&) { return "<" + v + "><x>\n"; }},
};

// Where a shell evaluates the value as a number: the number it is, or 0.
const std::vector<Probe> numeric_probes = {
    {{"printf '#%s\\n' $((%X%))"}, [](const std::string&, const std::string& n) { return "#" + n + "\n"; }},
    {{"printf '#%s\\n' \"$((%X% + 0))\""},
     [](const std::string&, const std::string& n) { return "#" + n + "\n"; }},
    {{"x=$((%X%)); printf '#%s\\n' \"$x\""},
     [](const std::string&, const std::string& n) { return "#" + n + "\n"; }},
};

// Numeric places that print nothing and parse in every shell: only what
// they must not run counts.
const std::vector<Probe> silent_probes = {
    {{"let x=%X% 2>/dev/null"}, nullptr},
    {{"((x = %X%)) 2>/dev/null"}, nullptr},
    {{"[[ %X% -eq 1 ]] 2>/dev/null"}, nullptr},
    {{"[ %X% -eq 1 ] 2>/dev/null"}, nullptr},
    {{"builtin let x=%X% 2>/dev/null; command let y=%X% 2>/dev/null"}, nullptr},
    {{"( RANDOM=%X% SECONDS=%X% OPTIND=%X% ) 2>/dev/null"}, nullptr},
    {{"( typeset -i n=%X% ) 2>/dev/null"}, nullptr},
    {{"( read -t %X% x </dev/null ) 2>/dev/null"}, nullptr},
    {{"[[ %X% \\", "-eq 1 ]] 2>/dev/null"}, nullptr},
};

// Constructs after which the writer could misjudge where a reference
// stands. Each prints nothing; the probes follow it (an inline one stands
// before each probe's first line).
struct Construct {
    std::vector<std::string> lines;
    std::string inline_text;
};

const std::vector<Construct> constructs = {
    {{"cat >/dev/null <<EOF", "%X% $(printf %s %X%)", "EOF"}, ""},
    {{"cat >/dev/null <<'EOF'", "%X%", "EOF"}, ""},
    {{"cat >/dev/null <<\"EOF\"", "%X%", "EOF"}, ""},
    {{"cat >/dev/null <<\\EOF", "%X%", "EOF"}, ""},
    {{"cat >/dev/null <<E\"OF\"", "%X%", "EOF"}, ""},
    {{"cat >/dev/null <<-EOF", "\t%X%", "\tEOF"}, ""},
    {{"cat >/dev/null <<-'EOF'", "\t%X%", "\t\tEOF"}, ""},
    {{"cat >/dev/null << EOF", "%X%", "EOF"}, ""},
    {{"cat >/dev/null <<E - <<'EOF'", "%X%", "E", "%X%", "EOF"}, ""},
    {{"x=$(cat <<EOF", "%X%", "EOF", ")"}, ""},
    {{"cat >/dev/null <<EOF; cat >/dev/null <<-'F'", "a", "EOF", "\tb", "\tF"}, ""},
    {{": $((1<<2))"}, ""},
    {{": $((1<<2)) $(( (1<<2) ))"}, ""},
    {{"x=$((1<<2))"}, ""},
    {{": \"$((1 << 2))\""}, ""},
    {{"((x = 1<<2))"}, ""},
    {{"a[1<<2]=x"}, ""},
    {{"a=([1]=x [2]=y)"}, ""},
    {{"a+=([3]=z) b=(1 2)"}, ""},
    {{"x=1 \\"}, ""},
    {{"true && \\"}, ""},
    {{}, ": a#b; "},
    {{}, ": a#b#c \"#\" '#'; "},
    {{}, "x=a#b; "},
};

// ---------------------------------------------------------------- running

struct Job {
    std::string script;    // path of the body
    std::size_t shell;     // index into shells
    std::string expected;  // empty: only the canary counts
    std::string what;      // for the report
};

// One slot of Run_All. A pid of -1 marks it free, and job is an index into the list of jobs.
struct Running {
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    std::size_t job = 0;
};

// The shell in its own process group, so that a timeout ends whatever the
// body started; standard input from /dev/null.
pid_t Start(const Job& job, const std::string& directory) {
    // A copy, because argv needs writable strings. The script is added before the pointers are
    // taken: a later push_back could move the strings and leave argv dangling.
    std::vector<std::string> words = shells[job.shell];
    words.push_back(job.script);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in order, so this must precede the opening of out, which is relative. The
    // body's touch M lands here as well, and a relative script path would be looked up here too.
    posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Truncated at each start, so the output of the slot's previous run cannot be taken for this
    // one's.
    posix_spawn_file_actions_addopen(&actions, 1, "out", O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's own pid, which is what lets Run_All
    // signal the group through -pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t pid = -1;
    // The result is an error number, not -1 with errno. The pid is set back to -1 on failure, and
    // Run_All reads that as a run that never started.
    if (posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return pid;
}

struct Tally {
    int runs = 0;
    int canaries = 0;
    int wrong_output = 0;
    int timeouts = 0;
    std::vector<bool> faulty;  // by job
    std::vector<std::string> reports;

    // The first few faults are told in full.
    void Report(const std::string& text) {
        if (reports.size() < 20) reports.push_back(text);
    }
};

void Finish(std::size_t index, const Job& job, const std::string& directory, bool timed_out, Tally& tally) {
    ++tally.runs;
    int faults = tally.canaries + tally.wrong_output + tally.timeouts;
    std::string shell_name;
    for (const std::string& word : shells[job.shell]) shell_name += (shell_name.empty() ? "" : " ") + word;
    std::string canary = directory + "/M";
    if (File_Exists(canary)) {
        ++tally.canaries;
        tally.Report("canary ran under " + shell_name + ": " + job.what);
        unlink(canary.c_str());
    }
    if (timed_out) {
        ++tally.timeouts;
        tally.Report("timed out under " + shell_name + ": " + job.what);
    }
    if (!job.expected.empty()) {
        std::string output = File_Bytes(directory + "/out");
        if (output != job.expected) {
            ++tally.wrong_output;
            tally.Report(shell_name + " printed [" + output + "] for [" + job.expected + "]: " + job.what);
        }
    }
    tally.faulty[index] = faults != tally.canaries + tally.wrong_output + tally.timeouts;
}

// Runs every job, a few at a time, each in a directory of its own slot.
Tally Run_All(const std::vector<Job>& jobs, const Scratch_Directory& scratch) {
    Tally tally;
    tally.faulty.assign(jobs.size(), false);
    std::vector<std::string> directories;
    for (int slot = 0; slot < parallel_runs; ++slot) {
        directories.push_back(scratch.File("run" + std::to_string(slot)));
        mkdir(directories.back().c_str(), 0700);
    }
    std::vector<Running> slots(parallel_runs);
    std::size_t next = 0;
    int busy = 0;
    while (next < jobs.size() || busy > 0) {
        for (int slot = 0; slot < parallel_runs && next < jobs.size(); ++slot) {
            if (slots[slot].pid > 0) continue;
            slots[slot] = {Start(jobs[next], directories[slot]), std::chrono::steady_clock::now(), next};
            if (slots[slot].pid > 0)
                ++busy;
            else
                tally.reports.push_back("could not start " + shells[jobs[next].shell][0]);
            ++next;
        }
        int status = 0;
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done == 0) {
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        auto now = std::chrono::steady_clock::now();
        for (int slot = 0; slot < parallel_runs; ++slot) {
            Running& running = slots[slot];
            if (running.pid <= 0) continue;
            bool timed_out = now - running.started > run_timeout;
            if (running.pid != done && !timed_out) continue;
            if (running.pid != done) {
                kill(-running.pid, SIGKILL);
                waitpid(running.pid, &status, 0);
            }
            kill(-running.pid, SIGKILL);  // whatever the body left running
            Finish(running.job, jobs[running.job], directories[slot], timed_out, tally);
            running.pid = -1;
            --busy;
        }
    }
    return tally;
}

// The name is pasted between single quotes and must not hold one itself. Callers pass only the
// first word of a shell, so busybox is looked for without its sh.
bool Shell_Installed(const std::string& name) {
    std::string command = "command -v '" + name + "' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

class Handoff_Property : public Exec_Test {
protected:
    std::uint32_t seed = Seed_Of_This_Run();

    // The hand-off body for these lines and the typed value, as the
    // launcher runs it: after the first line, without CRs.
    std::string Body_For(const std::vector<std::string>& lines, const std::string& value) {
        Release_Variables();
        std::remove(handoff.c_str());
        Define_Variable("%X%", value.c_str(), true);
        Define_Variable("%Y%", canary_variable_value, true);
        Define_Variable("%C%", "chosen value", false);
        Linked_Text* first = nullptr;
        Linked_Text* last = nullptr;
        for (const std::string& text : lines) {
            last = tree.Line(text.c_str(), last);
            if (!first) first = last;
        }
        current_item->first_line = first;
        Win[win_index].item = current_item;
        Win[win_index].chosen_via = chosen_via_own_item;
        int code = Exit_Code_Of([] { Execute_Item(); });
        EXPECT_EQ(code, exit_run_batch) << lines.front() << " / value [" << value << "], seed " << seed;
        std::string body;
        for (char c : Body())
            if (c != '\r') body.push_back(c);
        return body;
    }
};

// A construct followed by drawn probes, and what the probes print for a
// value (nothing counts for the empty value, whose reference stays text).
struct Probed_Item {
    std::vector<std::string> lines;
    std::vector<const Probe*> probes;
    std::size_t construct;
};

Probed_Item Probe_After(Draw& draw, std::size_t index) {
    const Construct& construct = constructs[index];
    Probed_Item item{{"set -- one two three"}, {}, index};
    item.lines.insert(item.lines.end(), construct.lines.begin(), construct.lines.end());
    item.probes = {&draw.One(plain_probes), &draw.One(numeric_probes), &draw.One(silent_probes),
                   &draw.One(plain_probes)};
    for (const Probe* probe : item.probes)
        for (std::size_t i = 0; i < probe->lines.size(); ++i)
            item.lines.push_back(i == 0 ? construct.inline_text + probe->lines[i] : probe->lines[i]);
    item.lines.push_back("printf 'end\\n'");
    return item;
}

std::string Expected_Of(const Probed_Item& item, const std::string& value) {
    if (value.empty()) return "";
    std::string expected;
    for (const Probe* probe : item.probes)
        if (probe->expected) expected += probe->expected(Shown(value), Number_Of(value));
    return expected + "end\n";
}

TEST_F(Handoff_Property, NoTypedTextEverRunsUnderAnyShell) {
    for (const std::vector<std::string>& shell : shells)
        ASSERT_TRUE(Shell_Installed(shell[0])) << shell[0] << " is missing: scripts/install-deps installs it";
    Use_Environment({"EMPTY="});
    std::printf("hand-off property: seed %u (VX_SEED=%u runs these cases again)\n", seed, seed);

    std::vector<Job> jobs;
    int bodies = 0;
    auto add_body = [&](const std::vector<std::string>& lines, const std::string& value,
                        const std::string& expected, const std::vector<bool>& runs_under) {
        std::string path = scratch.File("body" + std::to_string(bodies++) + ".sh");
        Write_File(path, Body_For(lines, value));
        std::string what;
        for (const std::string& line : lines) what += line + " / ";
        what += "value [" + value + "]";
        for (std::size_t shell = 0; shell < shells.size(); ++shell)
            if (runs_under[shell]) jobs.push_back({path, shell, expected, what});
    };
    const std::vector<bool> every_shell(shells.size(), true);

    // Which shells parse each construct at all: a shell without arrays
    // takes "a[1<<2]=x" for a here-document, and rightly.
    for (const Construct& construct : constructs) {
        std::vector<std::string> lines = construct.lines;
        lines.push_back(construct.inline_text + "printf 'end\\n'");
        add_body(lines, "v", "end\n", every_shell);
    }
    Tally parsed = Run_All(jobs, scratch);
    std::vector<std::vector<bool>> construct_shells(constructs.size(), std::vector<bool>(shells.size()));
    for (std::size_t job = 0; job < jobs.size(); ++job)
        construct_shells[job / shells.size()][job % shells.size()] = !parsed.faulty[job];
    for (std::size_t index = 0; index < constructs.size(); ++index)
        EXPECT_NE(std::count(construct_shells[index].begin(), construct_shells[index].end(), true), 0)
            << "no shell runs " << constructs[index].lines.size() << " lines of construct " << index;
    jobs.clear();

    Draw draw(seed);
    std::vector<std::vector<std::string>> items;
    for (const std::vector<std::string>& place : known_places) {
        items.push_back({"set -- one two three"});
        items.back().insert(items.back().end(), place.begin(), place.end());
    }
    for (int i = 0; i < cases_of_lines; ++i) items.push_back(Item(draw));
    std::vector<Probed_Item> probed;
    for (std::size_t index = 0; index < constructs.size(); ++index)
        probed.push_back(Probe_After(draw, index));

    // The plain places on their own, also for the empty value.
    const std::vector<std::string> plain = {"printf '<%s>\\n' %X%", "printf '<%s>\\n' \"%X%\"",
                                            "printf '<%s>\\n' '%X%'"};
    for (const std::string& value : hostile_values) {
        std::string one = "<" + (value.empty() ? "%X%" : Shown(value)) + ">\n";
        add_body(plain, value, one + one + one, every_shell);
    }
    for (const Probed_Item& item : probed)
        for (const std::string& value : hostile_values)
            add_body(item.lines, value, Expected_Of(item, value), construct_shells[item.construct]);
    for (const std::vector<std::string>& item : items)
        for (const std::string& value : hostile_values) add_body(item, value, "", every_shell);

    Tally tally = Run_All(jobs, scratch);
    std::printf(
        "hand-off property: seed %u, %zu command lines, %zu probed constructs, %zu values, %zu shells, %d "
        "bodies, "
        "%d runs; %d canaries, %d wrong outputs, %d timeouts\n",
        seed, items.size() + 1, probed.size(), hostile_values.size(), shells.size(), bodies, tally.runs,
        tally.canaries, tally.wrong_output, tally.timeouts);
    for (const std::string& report : tally.reports) std::printf("  seed %u: %s\n", seed, report.c_str());
    EXPECT_EQ(tally.runs, static_cast<int>(jobs.size())) << "seed " << seed;
    EXPECT_EQ(tally.canaries, 0) << "seed " << seed;
    EXPECT_EQ(tally.wrong_output, 0) << "seed " << seed;
    EXPECT_EQ(tally.timeouts, 0) << "seed " << seed;
}

}  // namespace
