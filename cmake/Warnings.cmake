# Warning set for our own targets only; third-party headers are included as system headers.
add_library(lurimo_warnings INTERFACE)
target_compile_options(lurimo_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual
  -Wsuggest-override -Wimplicit-fallthrough -Wformat=2)
# The asan and tsan presets, which scripts/test and CI build, turn this on; a plain build only warns.
option(LURIMO_WERROR "Treat warnings in our own targets as errors" OFF)
if(LURIMO_WERROR)
  target_compile_options(lurimo_warnings INTERFACE -Werror)
endif()
target_compile_definitions(lurimo_warnings INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT QT_NO_URL_CAST_FROM_STRING)

# The audio and drawing libraries do arithmetic on samples and pixels: narrowing must be explicit there.
add_library(lurimo_warnings_strict INTERFACE)
target_link_libraries(lurimo_warnings_strict INTERFACE lurimo_warnings)
target_compile_options(lurimo_warnings_strict INTERFACE -Wconversion -Wsign-conversion)
