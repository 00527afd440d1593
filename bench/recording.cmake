quillora_add_bench(bench_recording SOURCES recording_bench.cpp LIBS quillora_recording)
quillora_add_bench(bench_mixer SOURCES mixer_bench.cpp LIBS quillora_recording)
quillora_add_bench(bench_videowriter SOURCES videowriter_bench.cpp LIBS quillora_recording)
quillora_add_bench(bench_windowframes GUI
  SOURCES windowframes_bench.cpp ${PROJECT_SOURCE_DIR}/tests/recording/helperwindow.cpp
  LIBS quillora_recording quillora_testsupport)
target_compile_definitions(bench_windowframes PRIVATE QUILLORA_TEST_WINDOW="$<TARGET_FILE:quillora_test_window>")
add_dependencies(bench_windowframes quillora_test_window)
