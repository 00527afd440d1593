quillora_add_bench(bench_pipeline SOURCES pipeline_bench.cpp LIBS quillora_ai)
target_include_directories(bench_pipeline PRIVATE ${PROJECT_SOURCE_DIR}/tests)
