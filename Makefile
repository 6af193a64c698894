# Two commands for the bench: `make run` starts the tool on the emulated board,
# `make test` builds and runs every test.
CMAKE ?= cmake
CTEST ?= ctest
JOBS ?= $(shell nproc)

.PHONY: run test unit-test asan-test bench fuzz format clean

build/dev/build.ninja:
	$(CMAKE) --preset dev

build/asan/build.ninja:
	$(CMAKE) --preset asan

run: build/dev/build.ninja
	$(CMAKE) --build --preset dev --target rxlog PCIAccessDll
	cd build/dev/bin && PCIACCESS_BACKEND=emulator ./rxlog

test: unit-test asan-test

unit-test: build/dev/build.ninja
	$(CMAKE) --build --preset dev -j $(JOBS)
	$(CTEST) --preset dev -j $(JOBS)

asan-test: build/asan/build.ninja
	$(CMAKE) --build --preset asan -j $(JOBS)
	$(CTEST) --preset asan -j $(JOBS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
