lurimo_add_bench(bench_audio SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  LIBS lurimo_audio lurimo_audio_ffmpeg)
lurimo_add_bench(bench_audio_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/audio_decode.cpp
  LIBS lurimo_audio lurimo_audio_ffmpeg)
lurimo_add_bench(bench_output_controls SOURCES ${CMAKE_CURRENT_LIST_DIR}/output_controls.cpp
  LIBS lurimo_audio)
