quillora_add_bench(bench_localllm
  SOURCES localllm_bench.cpp engineoptions.cpp ${PROJECT_SOURCE_DIR}/tests/llm/tinymodel.cpp
  LIBS quillora_llm nlohmann_json::nlohmann_json)
target_include_directories(bench_localllm PRIVATE ${PROJECT_SOURCE_DIR}/tests)
