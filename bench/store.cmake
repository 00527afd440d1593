quillora_add_bench(bench_store SOURCES store_bench.cpp LIBS quillora_store SQLite::SQLite3)
