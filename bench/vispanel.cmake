lurimo_add_bench(bench_vispanel SOURCES ${CMAKE_CURRENT_LIST_DIR}/vispanel.cpp
  LIBS lurimo_vis lurimo_playback lurimo_audio_ffmpeg)
