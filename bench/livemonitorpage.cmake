# Five loopback streams in the real live-monitor page, transcribed by the real engine.
quillora_add_bench(bench_livemonitorpage GUI
  SOURCES livemonitorpage_bench.cpp liveengine.h guitimergap.h
  LIBS quillora_live quillora_liveplugin quillora_uiplugin quillora_testsupport quillora_tinywhisper quillora_whisperengine Qt6::Quick)
