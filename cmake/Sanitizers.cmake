# LURIMO_SANITIZE is a comma-separated list handed to -fsanitize= (the asan and tsan presets set it).
set(LURIMO_SANITIZE "" CACHE STRING "Sanitizers for every target, e.g. address,undefined or thread")

if(LURIMO_SANITIZE)
  add_compile_options(-fsanitize=${LURIMO_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${LURIMO_SANITIZE})
  if(LURIMO_SANITIZE MATCHES "undefined")
    # A finding must fail the test that caused it.
    add_compile_options(-fno-sanitize-recover=undefined)
  endif()
endif()
