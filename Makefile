# The two commands of the README: `make run` and `make test`. Both install what is
# missing, configure and build first.
BUILD_DIR ?= $(HOME)/.cache/quillora-build/$(shell printf %s "$(CURDIR)" | md5sum | cut -c1-12)
JOBS ?= $(shell nproc)
# Paths under the source tree are hashed relative to it, so copies of the tree share the compiler cache.
export CCACHE_BASEDIR ?= $(CURDIR)

.PHONY: run test build deps configure bench

run: build
	"$(BUILD_DIR)/src/app/quillora"

test: build
	scripts/with-test-services ctest --test-dir "$(BUILD_DIR)" --output-on-failure -j $(JOBS) --timeout 600

bench: build
	for b in "$(BUILD_DIR)"/bench/bench_*; do "$$b"; done

build: configure
	cmake --build "$(BUILD_DIR)" -j $(JOBS)

configure: deps
	cmake -S . -B "$(BUILD_DIR)" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

deps:
	scripts/deps
