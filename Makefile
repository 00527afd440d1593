# The two commands of the README: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD_DIR ?= $(HOME)/.cache/quillora-build/$(shell printf %s "$(CURDIR)" | md5sum | cut -c1-12)
JOBS ?= $(shell nproc)
# Paths under the source tree are hashed relative to it, so copies of the tree share the compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)
# Debug info names the build folder; leaving it out of the hash lets other build folders hit too.
export CCACHE_NOHASHDIR ?= 1

# The sanitizer build keeps a folder of its own beside the normal one.
SANITIZE_BUILD_DIR ?= $(BUILD_DIR)-sanitize
SANITIZE_FLAGS = -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
# It runs about three times slower, so its tests wait that much longer for what they wait on.
SANITIZE_TIME_FACTOR = 3

.PHONY: run test build deps configure bench sanitize

# The web engine refuses to start as root with its sandbox on; only then is it turned off.
run: build
	if [ "$$(id -u)" = 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi; "$(BUILD_DIR)/src/app/quillora"

test: build
	scripts/test-suite --test-dir "$(BUILD_DIR)" --output-on-failure -j $(JOBS) --timeout 600

# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer; any report fails
# the test that triggered it. Leak checking is off: Qt and the font stack keep one-time
# allocations until exit. The sized-delete check is off: the web engine's own library
# frees with sizes that do not match, inside code of its own.
sanitize: deps
	cmake -S . -B "$(SANITIZE_BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_C_FLAGS="$(SANITIZE_FLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE_FLAGS)" -DCMAKE_SHARED_LINKER_FLAGS="$(SANITIZE_FLAGS)" \
	  -DQUILLORA_TEST_TIME_FACTOR=$(SANITIZE_TIME_FACTOR)
	cmake --build "$(SANITIZE_BUILD_DIR)" -j $(JOBS)
	QUILLORA_TEST_TIME_FACTOR=$(SANITIZE_TIME_FACTOR) ASAN_OPTIONS=detect_leaks=0:new_delete_type_mismatch=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  scripts/test-suite --test-dir "$(SANITIZE_BUILD_DIR)" --output-on-failure -j $(JOBS) --timeout 1800

# The benchmark programs stay in the build folder's configuration from then on.
bench: deps
	cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLORA_BENCHMARKS=ON \
	  $(if $(DEBUG_INFO),-DQUILLORA_DEBUG_INFO=$(DEBUG_INFO))
	cmake --build "$(BUILD_DIR)" -j $(JOBS)
	for b in "$(BUILD_DIR)"/bench/bench_*; do "$$b"; done

build: configure
	cmake --build "$(BUILD_DIR)" -j $(JOBS)

# DEBUG_INFO=-g builds with full debug information (line tables only by default) until
# DEBUG_INFO=-g1 is given again.
configure: deps
	cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(if $(DEBUG_INFO),-DQUILLORA_DEBUG_INFO=$(DEBUG_INFO))

deps:
	scripts/deps
