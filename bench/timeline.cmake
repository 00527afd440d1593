quillora_add_bench(bench_timeline GUI SOURCES timeline_bench.cpp LIBS quillora_player Qt6::Quick)
