quillora_add_bench(bench_timeline SOURCES timeline_bench.cpp LIBS quillora_player Qt6::Quick)
