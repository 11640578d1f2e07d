" Vim syntax file
" Language:   Vorlix menu script (*.mnu)
"
" A line is classed by its first character: "#" a directive, "%" a menu
" header, a blank or tab an item line, anything else an item title. ";"
" outside double quotes begins a comment (unless "#nocomments" is in force,
" which this file cannot see). Keywords match in any case.

if exists("b:current_syntax")
  finish
endif

syntax case ignore

" Texts between double quotes, and %NAME% references.
syntax match  vorlixReference /%\w\+%/ contained
syntax region vorlixString start=/"/ end=/"\|$/ oneline contained contains=vorlixReference
syntax match  vorlixNumber /\<\d\+\>/ contained

" Comments, and the comment that silences vorlix --check on its line.
syntax match  vorlixSilencer /vxcheck disable=\S*/ contained
syntax match  vorlixComment /;.*$/ contains=vorlixSilencer

" Directives in the first column: an unknown word is an error.
syntax match  vorlixBadDirective /^#\S*/
syntax match  vorlixDirective /^#\%(palette\|timer\|saver\s\+message\|f\d\+\|key\|footer\s\+\%(color\|highlight\)\|include_if_exist\|include\|message\s\+palette\|error\s\+palette\|display\|header\s\+\%(palette\|message\)\|default\s\+\%(palette\|placement\)\|cascade\|shadow\|backdrop\s\+\%(color\|char\|file\)\|notime\|nocomments\|comments\|noexit\|quickselect\|noreturn\)/ nextgroup=vorlixDirectiveRest
syntax match  vorlixCondition /^#\%(if_member\|if_username\|if\|else\|endif\)\>/ nextgroup=vorlixDirectiveRest
syntax match  vorlixDirectiveRest /[^;]*/ contained contains=vorlixReference,vorlixString,vorlixNumber

" Menu headers: the label, then column, row and palette.
syntax match  vorlixMenu /^%[^,;]*/ nextgroup=vorlixMenuPlace
syntax match  vorlixMenuPlace /,[^;]*/ contained contains=vorlixNumber

" Item titles.
syntax match  vorlixItem /^[^ \t#%;][^;]*/ contains=vorlixString

" Item lines: the commands Vorlix runs itself, submenus, choices and box
" texts, and command lines for the shell.
syntax match  vorlixItemLine /^[ \t]\+[^;]*/ contains=vorlixCommand,vorlixSubmenu,vorlixString,vorlixReference
syntax match  vorlixCommand /^[ \t]\+\zs#\%(display\|space\|floppy\|ask\|password\|logout\|reboot\|exit\|if_member\|if_username\|if\|endif\|else\)/ contained
syntax match  vorlixSubmenu /^[ \t]\+\zs%[^;]*/ contained

highlight default link vorlixComment      Comment
highlight default link vorlixSilencer     SpecialComment
highlight default link vorlixBadDirective Error
highlight default link vorlixDirective    PreProc
highlight default link vorlixCondition    PreCondit
highlight default link vorlixMenu         Title
highlight default link vorlixMenuPlace    Normal
highlight default link vorlixItem         Identifier
highlight default link vorlixCommand      Statement
highlight default link vorlixSubmenu      Type
highlight default link vorlixString       String
highlight default link vorlixReference    Special
highlight default link vorlixNumber       Number

let b:current_syntax = "vorlix"
