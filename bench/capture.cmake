quillora_add_bench(bench_capture SOURCES capture_bench.cpp LIBS quillora_capture)

quillora_add_bench(bench_capturevision
  SOURCES capture_vision_bench.cpp ${PROJECT_SOURCE_DIR}/tests/capture/textframes.cpp
    ${PROJECT_SOURCE_DIR}/tests/ai/providers/fakelocalmodelruntime.cpp
  LIBS quillora_capture quillora_ai quillora_testsupport Qt6::Gui)
