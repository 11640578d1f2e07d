// Conditionals in item lines. A condition that holds lets the walk go on
// with the next line; one that fails moves current_text over the lines of
// the false branch to its "#else" or "#endif".
#include "exec/conditionals.h"

#include <cstring>

#include "core/messages.h"
#include "net/identity.h"
#include "script/reader.h"
#include "script/tree.h"

namespace {

// Moves current_text to the "#else" or "#endif" that ends the branch, over
// complete nested conditionals; null when the item ends first.
void Skip() {
    std::uint8_t depth = 0;
    for (;;) {
        current_text = current_text ? current_text->next_line : nullptr;
        if (!current_text || Skip_Ends_At(current_text->text, depth)) return;
    }
}

// The operand of a conditional line: after the keyword and its blanks.
char* Operand(char* line) { return const_cast<char*>(After_Space(line)); }

void Network_Condition(char* line, bool membership) {
    if (!Identity_Condition_Holds(Operand(line), membership)) Skip();
}

}  // namespace

bool Skip_Ends_At(const char* line, std::uint8_t& depth) {
    if (Compare(line, "#endif")) {
        if (depth == 0) return true;
        --depth;
    } else if (Compare(line, "#else")) {
        if (depth == 0) return true;
    } else if (Compare(line, "#if ") || Compare(line, "#if_member") || Compare(line, "#if_username") ||
               Compare(line, "#if_group")) {
        // A further level would wrap the 8-bit depth and end the skip
        // inside the section it is meant to pass over.
        if (depth == 255) Critical_Error(message_syntax_error);
        ++depth;
    }
    return false;
}

bool Text_Condition_Holds(char* operand, const bool* typed) {
    // A sign the user typed is text: the comparison is the one the script
    // wrote, with each operand as it came out.
    auto written = [&](const char* at) { return !typed || !typed[at - operand]; };
    char* sign = operand;
    while (*sign && !((*sign == '!' || *sign == '=') && written(sign))) ++sign;
    if (!*sign) return operand[0] != 0 && operand[0] != '%';
    char* right = sign + 1;
    bool differ = *sign == '!';
    if (differ) {
        if (*right != '=' || !written(right)) Critical_Error(message_syntax_error);
        ++right;
    } else if (*right == '=' && written(right)) {
        ++right;
    }
    while (*right == ' ') ++right;
    char* left_end = sign;
    while (left_end > operand && left_end[-1] == ' ') --left_end;
    *left_end = 0;
    return (Equal_Ignoring_Case(operand, right) != 0) != differ;
}

bool Identity_Condition_Holds(char* argument, bool membership) {
    bool negated = argument[0] == '!';
    if (negated) ++argument;
    bool holds = (membership ? IsMember(argument) : UserName(argument)) != 0;
    return holds != negated;
}

void Exec_If(char* line, const bool* typed) {
    char* operand = Operand(line);
    if (!Text_Condition_Holds(operand, typed ? typed + (operand - line) : nullptr)) Skip();
}

void Exec_If_Member(char* line) { Network_Condition(line, true); }

void Exec_If_Username(char* line) { Network_Condition(line, false); }

void Exec_Else(char*) { Skip(); }
