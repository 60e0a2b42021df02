lurimo_add_bench(bench_inifile SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_inifile.cpp
  LIBS lurimo_library lurimo_settings Qt6::Core)
