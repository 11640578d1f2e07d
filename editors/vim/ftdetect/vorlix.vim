" Vorlix menu scripts: *.mnu
autocmd BufNewFile,BufRead *.mnu,*.MNU setfiletype vorlix
