lurimo_add_bench(bench_audio_probe SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_probe.cpp
  LIBS lurimo_audio lurimo_audio_ffmpeg)
