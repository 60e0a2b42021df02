lurimo_add_bench(bench_frame SOURCES ${CMAKE_CURRENT_LIST_DIR}/frame.cpp LIBS lurimo_ui Qt6::Widgets)
