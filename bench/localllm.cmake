quillora_add_bench(bench_localllm
  SOURCES localllm_bench.cpp engineoptions.cpp llamapeer.cpp machinefloors.cpp peerprocess.cpp
    ${PROJECT_SOURCE_DIR}/tests/llm/tinymodel.cpp
  LIBS quillora_llm nlohmann_json::nlohmann_json)
target_include_directories(bench_localllm PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(bench_localllm PRIVATE
  QUILLORA_LOCALLLM_TO_GGUF="${CMAKE_CURRENT_SOURCE_DIR}/localllm_to_gguf.py")
