lurimo_add_bench(bench_library SOURCES ${CMAKE_CURRENT_LIST_DIR}/library.cpp
  LIBS lurimo_library lurimo_audio_ffmpeg Qt6::Widgets Qt6::Test)
