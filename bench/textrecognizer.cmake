quillora_add_bench(bench_textrecognizer GUI
  SOURCES textrecognizer_bench.cpp ${PROJECT_SOURCE_DIR}/tests/capture/textframes.cpp
  LIBS quillora_capture Qt6::Gui)
target_include_directories(bench_textrecognizer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
