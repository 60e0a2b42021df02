# Run by `cmake --install`: writes lurimo.desktop into the installed folder, its command and icon
# naming the folder where it was installed (without DESTDIR, which is only a staging root).
# In: LURIMO_DESKTOP_TEMPLATE (data/lurimo.desktop.in), LURIMO_INSTALL_FOLDER (below the prefix).

# The string escapes of a desktop entry's value: a backslash would otherwise start an escape, and
# blanks right after "=" would be dropped.
function(lurimo_desktop_string value out)
  string(REPLACE "\\" "\\\\" value "${value}")
  string(REGEX REPLACE "^ " "\\\\s" value "${value}")
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

# The program as the first argument of Exec: quoted when it holds a reserved character, with the
# four characters that stay special inside quotes escaped; "%" doubled so that it is no field code.
function(lurimo_desktop_exec_argument program out)
  string(REPLACE "%" "%%" argument "${program}")
  if(program MATCHES "[ \t\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" argument "${argument}")
    set(argument "\"${argument}\"")
  endif()
  set(${out} "${argument}" PARENT_SCOPE)
endfunction()

get_filename_component(folder "${CMAKE_INSTALL_PREFIX}/${LURIMO_INSTALL_FOLDER}" ABSOLUTE)
if(folder MATCHES "[\n\r]")
  message(FATAL_ERROR "The install folder's name holds a line break: no desktop entry can name it")
endif()
lurimo_desktop_exec_argument("${folder}/lurimo" argument)
lurimo_desktop_string("${argument} %f" LURIMO_DESKTOP_EXEC)
lurimo_desktop_string("${folder}/lurimo" LURIMO_DESKTOP_TRY_EXEC)
lurimo_desktop_string("${folder}/Images/Icons/lurimo.png" LURIMO_DESKTOP_ICON)
set(entry "$ENV{DESTDIR}${folder}/lurimo.desktop")
configure_file("${LURIMO_DESKTOP_TEMPLATE}" "${entry}" @ONLY)
message(STATUS "Installing: ${entry}")
