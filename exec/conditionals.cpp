// Conditionals in item lines. A condition that holds lets the walk go on
// with the next line; one that fails moves current_text over the lines of
// the false branch to its "#else" or "#endif".
#include "exec/conditionals.h"

#include <cstdint>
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
        if (!current_text) return;
        const char* text = current_text->text;
        if (Compare(text, "#endif")) {
            if (depth == 0) return;
            --depth;
        } else if (Compare(text, "#else")) {
            if (depth == 0) return;
        } else if (Compare(text, "#if ") || Compare(text, "#if_member") || Compare(text, "#if_username") ||
                   Compare(text, "#if_group")) {
            // A further level would wrap the 8-bit depth and end the skip
            // inside the branch, running lines it is meant to pass over.
            if (depth == 255) Critical_Error(message_syntax_error);
            ++depth;
        }
    }
}

// The operand of a conditional line: after the keyword and its blanks.
char* Operand(char* line) { return const_cast<char*>(After_Space(line)); }

// "!name" reverses the outcome of a network test.
void Network_Condition(char* line, bool membership) {
    char* name = Operand(line);
    bool negated = name[0] == '!';
    if (negated) ++name;
    bool holds = (membership ? IsMember(name) : UserName(name)) != 0;
    if (holds == negated) Skip();
}

}  // namespace

void Exec_If(char* line) {
    char* operand = Operand(line);
    char* sign = std::strpbrk(operand, "!=");
    bool holds;
    if (sign) {
        char* right = sign + 1;
        bool differ = *sign == '!';
        if (differ) {
            if (*right != '=') Critical_Error(message_syntax_error);
            ++right;
        } else if (*right == '=') {
            ++right;
        }
        while (*right == ' ') ++right;
        char* left_end = sign;
        while (left_end > operand && left_end[-1] == ' ') --left_end;
        *left_end = 0;
        holds = (Equal_Ignoring_Case(operand, right) != 0) != differ;
    } else {
        holds = operand[0] != 0 && operand[0] != '%';
    }
    if (!holds) Skip();
}

void Exec_If_Member(char* line) { Network_Condition(line, true); }

void Exec_If_Username(char* line) { Network_Condition(line, false); }

void Exec_Else(char*) { Skip(); }
