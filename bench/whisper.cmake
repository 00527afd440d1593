quillora_add_bench(bench_whisper
  SOURCES whisper_bench.cpp engineoptions.cpp machinefloors.cpp peerprocess.cpp whisperpeer.cpp
  LIBS quillora_whisper quillora_transcription nlohmann_json::nlohmann_json)
target_compile_definitions(bench_whisper PRIVATE
  QUILLORA_TORCH_ENCODER="${CMAKE_CURRENT_SOURCE_DIR}/whisper_torch_encoder.py"
  QUILLORA_WHISPER_TO_GGML="${CMAKE_CURRENT_SOURCE_DIR}/whisper_to_ggml.py")
