# Two entry points on a fresh Debian 12 machine:
#   make run   install what is missing, build a release build, start Kestrevan
#   make test  install what is missing, build the sanitizer test build, run every test
.PHONY: run test build-release build-test bootstrap check-structure clean

JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
TEST_DIR := build/test

# ccache keys on paths relative to the checkout, so a clone elsewhere reuses the cache.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_SLOPPINESS := pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_NOHASHDIR := true

bootstrap:
	@bash scripts/bootstrap.sh

build-release: bootstrap
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREVAN_BUILD_TESTS=OFF
	cmake --build $(RELEASE_DIR) --target Kestrevan -j $(JOBS)

run: build-release
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
		echo "No display (DISPLAY and WAYLAND_DISPLAY are unset): running Kestrevan under xvfb-run."; \
		xvfb-run -a -s "-screen 0 1920x1080x24" $(RELEASE_DIR)/Kestrevan; \
	else \
		$(RELEASE_DIR)/Kestrevan; \
	fi

build-test: bootstrap
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKESTREVAN_BUILD_TESTS=ON -DKESTREVAN_SANITIZE=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# The layering, style and wiring rules; a violation fails the run before anything is built.
check-structure:
	@bash scripts/check_structure.sh

test: check-structure build-test
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ../../scripts/with_test_keyring.sh \
		ctest --output-on-failure -j $(JOBS) --timeout 300

clean:
	rm -rf build
