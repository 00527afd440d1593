# A five-stream, eight-hour coverage: its timeline beside the store reads alone, the
# GUI thread during a brief run, and its bundle export beside the same reads and a
# plain copy of its images.
quillora_add_bench(bench_coverage GUI
  SOURCES coverage_bench.cpp ${PROJECT_SOURCE_DIR}/tests/ai/providers/fakelocalmodelruntime.cpp
  LIBS quillora_live quillora_testsupport)
