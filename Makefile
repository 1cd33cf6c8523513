# Wraps CMake; every target first installs what is missing.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps build test tsan demo bench install package pot clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The folder-watching and conversion-pool tests under ThreadSanitizer, in a build folder of their own; not part of test.
TSAN_BUILD ?= build-tsan
TSAN_TESTS = watch_inotify_tree_test watch_monitor_test watch_list_test watch_runtime_test \
  jobs_conversion_pool_test jobs_parallel_batch_test
tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_FLAGS=-fsanitize=thread -DCMAKE_CXX_FLAGS=-fsanitize=thread \
	  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(TSAN_BUILD)/bin && for test in $(TSAN_TESTS); do \
	  PICTAVO_RUNTIME_DIR=$$PWD TSAN_OPTIONS="halt_on_error=1 exitcode=66" ./$$test --gtest_brief=1 || exit 1; \
	done

# make install PREFIX=/usr DESTDIR=/tmp/stage: DESTDIR, when given, is where the prefix is staged.
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package for /usr in $(BUILD): pictavo_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# po/pictavo.pot from the sources, for translators.
pot: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) --target pot

demo: build
	@scripts/demo $(BUILD)

bench: build
	@bench/run-all $(BUILD)

clean:
	rm -rf $(BUILD) $(TSAN_BUILD)
