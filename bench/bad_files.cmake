lurimo_add_bench(bench_bad_files SOURCES ${CMAKE_CURRENT_LIST_DIR}/bad_files.cpp
  LIBS lurimo_audio lurimo_audio_ffmpeg)
