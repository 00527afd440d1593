quillora_add_bench(bench_tokenizer
  SOURCES tokenizer_bench.cpp ${PROJECT_SOURCE_DIR}/tests/llm/tinymodel.cpp
  LIBS quillora_llm nlohmann_json::nlohmann_json)
target_include_directories(bench_tokenizer PRIVATE ${PROJECT_SOURCE_DIR}/tests)
