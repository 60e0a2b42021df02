# The installed player is one folder, LURIMO_INSTALL_FOLDER below the prefix, laid out as the build's
# bin/: the executable, every module it loads from beside itself, the data folders and a desktop
# entry. The player keeps its settings and playlists in that folder, so it must stay writable.
set(LURIMO_INSTALL_FOLDER lurimo)

# Every MODULE library defined in dir or below: the player module and the decoder modules all go
# beside the executable, whichever folder of src/ defines them.
function(lurimo_modules_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  set(modules)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "MODULE_LIBRARY")
      list(APPEND modules ${target})
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    lurimo_modules_below(${subdirectory} below)
    list(APPEND modules ${below})
  endforeach()
  set(${out} ${modules} PARENT_SCOPE)
endfunction()

# Call once every folder of src/ has been added.
function(lurimo_install_player)
  lurimo_modules_below(${PROJECT_SOURCE_DIR}/src modules)
  install(TARGETS lurimo RUNTIME DESTINATION ${LURIMO_INSTALL_FOLDER})
  install(TARGETS ${modules} LIBRARY DESTINATION ${LURIMO_INSTALL_FOLDER})
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${LURIMO_INSTALL_FOLDER}
    PATTERN "*.in" EXCLUDE PATTERN ".gitkeep" EXCLUDE)
  install(CODE "set(LURIMO_DESKTOP_TEMPLATE \"${PROJECT_SOURCE_DIR}/data/lurimo.desktop.in\")
    set(LURIMO_INSTALL_FOLDER \"${LURIMO_INSTALL_FOLDER}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/LurimoDesktopEntry.cmake\")")
endfunction()
