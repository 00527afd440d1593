quillora_add_bench(bench_store_search SOURCES store_search_bench.cpp LIBS quillora_store SQLite::SQLite3)
