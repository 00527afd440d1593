# The live tab's work on the GUI thread, and five streams' windows through the one
# recogniser queue on the real engine.
quillora_add_bench(bench_livetab GUI
  SOURCES livetab_bench.cpp ${PROJECT_SOURCE_DIR}/tests/live/fakeliveplayer.h
  LIBS quillora_live quillora_testsupport)
quillora_add_bench(bench_livetranscription GUI
  SOURCES livetranscription_bench.cpp liveengine.h guitimergap.h ${PROJECT_SOURCE_DIR}/tests/live/fakeliveplayer.h
  LIBS quillora_live quillora_testsupport quillora_tinywhisper quillora_whisperengine)
