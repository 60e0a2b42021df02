lurimo_add_bench(bench_draw SOURCES ${CMAKE_CURRENT_LIST_DIR}/draw.cpp LIBS lurimo_draw)
