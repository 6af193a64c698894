# Two commands for the bench: `make run` starts the tool on the emulated board (it builds the
# tools alone, which needs nothing but the compiler, CMake and Ninja), `make test` installs the
# packages of scripts/packages.txt that are missing, then builds and runs every test.
CMAKE ?= cmake
CTEST ?= ctest
JOBS ?= $(shell nproc)

# ccache serves a build from what a build in another folder compiled (a fresh clone, a second
# work tree): paths under the project's folder are hashed relative to it, and the build
# folder's own path is left out of the hash.
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= true

# Each step of the test targets is a phase, timed (scripts/phase.sh): `make test` ends with the
# table of its phases and their seconds.
PHASE = scripts/phase.sh

.PHONY: run test check packages linux-test vm-test asan-test valgrind-test cross-check windows \
	windows-test dist dist-test bench bench-windows vm-bench fuzz fuzz-smoke fuzz-targets format clean

build/run/build.ninja:
	$(CMAKE) --preset run

build/dev/build.ninja:
	$(CMAKE) --preset dev

build/asan/build.ninja:
	$(CMAKE) --preset asan

build/windows-x64/build.ninja:
	$(CMAKE) --preset windows-x64

build/windows-x86/build.ninja:
	$(CMAKE) --preset windows-x86

# One emulated board, kept in build/run/emulated-board between runs (build/run/board is the
# build's folder for board/), with its lock beside it: rxlog, rxlogctl and boardtool started
# from build/run/bin with the same settings drive that board.
run: build/run/build.ninja
	$(CMAKE) --build --preset run --target rxlog boardtool rxlogctl PCIAccessDll
	cd build/run/bin && PCIACCESS_BACKEND=emulator \
	    PCIACCESS_EMU_BOARD=$(CURDIR)/build/run/emulated-board RXLOG_LOCK_DIR=$(CURDIR)/build/run \
	    ./rxlog

# The packages first, then the test runs one after the other.
# Files the build makes are writable by their owner alone (umask 022): run as root, the tools
# refuse a library that other accounts could replace, and the tests load the built one.
# The table of phases is printed whether the run passed or not.
test:
	@mkdir -p build && : >build/phases.txt
	@start=$$(date +%s); export RXLOG_PHASES=$(CURDIR)/build/phases.txt; \
	$(PHASE) "package check" scripts/install-packages.sh && \
	umask 022 && $(MAKE) linux-test vm-test asan-test valgrind-test fuzz-smoke cross-check \
	    windows-test dist-test; \
	status=$$?; $(PHASE) --table build/phases.txt; \
	echo "make test: $$(($$(date +%s) - start)) s in all, status $$status"; exit $$status

packages:
	scripts/install-packages.sh

# The contributor's loop: the dev build and its unit tests alone (label unit: no terminal,
# virtual machine, Wine or fresh clone), well under two minutes after a one-file change.
check: build/dev/build.ninja
	$(CMAKE) --build --preset dev -j $(JOBS)
	$(CTEST) --preset unit -j $(JOBS)

# Every test of the Linux dev build: unit, end-to-end in tmux (e2e) and slow (the fresh clone
# built with the test packages hidden).
linux-test: build/dev/build.ninja
	$(PHASE) "dev build" $(CMAKE) --build --preset dev -j $(JOBS)
	$(PHASE) "dev tests (unit, e2e, slow)" $(CTEST) --preset dev -j $(JOBS)

# The tools and the access library on a real Linux kernel with real PCI devices: a QEMU guest
# (Debian's kernel, fetched once into build/vm) with two stand-ins for the board
# (tests/vm/vm-test.sh).
vm-test: build/dev/build.ninja
	$(PHASE) "dev build (the guest's programs)" $(CMAKE) --build --preset dev \
	    --target rxlog boardtool rxlogctl PCIAccessDll vm_guest_test vm_host_test -j $(JOBS)
	$(PHASE) "real-kernel VM" tests/vm/vm-test.sh build/dev build/vm

asan-test: build/asan/build.ninja
	$(PHASE) "asan build" $(CMAKE) --build --preset asan -j $(JOBS)
	$(PHASE) "asan unit tests" $(CTEST) --preset asan -j $(JOBS)

# The unit-test programs of the dev build once more, each whole, under Valgrind's memcheck
# (scripts/valgrind-tests.sh), as many at a time as there are cores.
valgrind-test: build/dev/build.ninja
	$(PHASE) "dev build (valgrind)" $(CMAKE) --build --preset dev -j $(JOBS)
	$(PHASE) "valgrind, unit programs" scripts/valgrind-tests.sh build/dev/unit_tests.txt $(JOBS)

# The project on a processor other than x86-64: a cross build for 64-bit ARM of the tools,
# the access library (sysfs back end) and the toolkit's tests. Nothing of it runs here.
cross-check:
	JOBS=$(JOBS) $(PHASE) "ARM cross build" scripts/cross-build-check.sh

# The Windows tools, cross-built with mingw-w64 (static runtime) for x86-64 and for 32-bit x86:
# rxlog.exe, boardtool.exe and rxlogctl.exe in build/windows-x64/bin and build/windows-x86/bin,
# our emulator's PCIAccessDll.dll in bin/emulator of each.
WINDOWS_TOOLS = rxlog boardtool rxlogctl PCIAccessDll

windows: build/windows-x64/build.ninja build/windows-x86/build.ninja
	$(PHASE) "windows-x64 build (tools)" $(CMAKE) --build --preset windows-x64 \
	    --target $(WINDOWS_TOOLS) -j $(JOBS)
	$(PHASE) "windows-x86 build (tools)" $(CMAKE) --build --preset windows-x86 \
	    --target $(WINDOWS_TOOLS) -j $(JOBS)

# Each Windows build's unit tests under Wine (each test program whole), then the programs of
# both under Wine in tmux, driven by end-to-end tests of the dev build (labels e2e-windows and
# e2e-windows-x86), the 32-bit release archive's among them. The 32-bit build's tests run
# under 32-bit Wine (scripts/windows-x86-test.sh): on a machine whose kernel runs 64-bit
# programs only, in one boot of a virtual machine whose kernel runs both (tests/vm/run-x86.sh,
# the real-kernel test's guest and kernel, in build/vm). RXLOG_SKIP_X86=1 skips them, loudly.
WINDOWS_E2E_TESTS = windows_rxlog_e2e_test windows_console_e2e_test windows_boardtool_e2e_test \
	windows_rxlogctl_e2e_test windows_conventions_e2e_test dist_e2e_test

windows-test: dist build/dev/build.ninja
	$(PHASE) "windows-x64 build" $(CMAKE) --build --preset windows-x64 -j $(JOBS)
	$(PHASE) "windows-x64 unit programs" $(CTEST) --preset windows-x64 -j $(JOBS)
	$(PHASE) "windows-x86 build" $(CMAKE) --build --preset windows-x86 -j $(JOBS)
	$(PHASE) "dev build (windows e2e programs)" $(CMAKE) --build --preset dev \
	    --target $(WINDOWS_E2E_TESTS) -j $(JOBS)
	$(PHASE) "windows-x64 e2e" $(CTEST) --preset windows-e2e -j $(JOBS)
	$(PHASE) "windows-x86 in all (guest)" \
	    tests/vm/run-x86.sh build/vm 'JOBS=$(JOBS) scripts/windows-x86-test.sh'

# The release archives in build/dist (scripts/make-dist.sh): rxlog-windows-x64.zip and
# rxlog-windows-x86.zip (the three programs, our emulator DLL in emulator\, README.txt, the
# manual pages as text in doc\) and rxlog-linux-x86_64.tar.gz (the programs and
# libPCIAccessDll.so of the run build, README.txt, the udev rule, rxlogctl's bash completion,
# the manual pages in man/).
dist: windows build/run/build.ninja
	$(PHASE) "run build" $(CMAKE) --build --preset run \
	    --target rxlog boardtool rxlogctl PCIAccessDll -j $(JOBS)
	$(PHASE) "dist archives" \
	    scripts/make-dist.sh build/dist build/run build/windows-x64 build/windows-x86

# Each archive unpacked into a scratch folder and its tool started from there, in tmux (the
# 32-bit Windows one with that build's other tests, in windows-test).
dist-test: dist build/dev/build.ninja
	$(PHASE) "dev build (dist test)" $(CMAKE) --build --preset dev --target dist_e2e_test \
	    -j $(JOBS)
	$(PHASE) "dist tests" $(CTEST) --preset dist -j $(JOBS)

# The performance suite in an optimised build of its own: the table goes to the terminal and
# into the README's performance section.
build/perf/build.ninja:
	$(CMAKE) -S . -B build/perf -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRXLOG_TESTS=OFF

bench: build/perf/build.ninja
	$(CMAKE) --build build/perf --target perf_suite -j $(JOBS)
	build/perf/bin/perf_suite > build/perf/perf-table.md
	cat build/perf/perf-table.md
	bench/suite/write_perf_table.sh build/perf/perf-table.md README.md

# One log save through the real kernel's mapping in the virtual machine, beside the same save
# on the emulated board (tests/vm/vm-bench.sh), in the performance suite's optimised build.
vm-bench: build/perf/build.ninja
	$(CMAKE) --build build/perf --target save_log_bench PCIAccessDll -j $(JOBS)
	tests/vm/vm-bench.sh build/perf build/vm

# The Windows builds' measurements under Wine, with programs of their own: the cost of one
# served register access, then, in a console of their own, one log save on our emulator DLL
# and the console cells a viewer PgDn writes (bench/suite/windows_bench.sh). Both builds run
# where the 32-bit one can (tests/vm/run-x86.sh), so their figures compare.
WINDOWS_BENCH = pciaccess_timing windows_perf_suite PCIAccessDll

build/windows-bench/build.ninja:
	$(CMAKE) -S . -B build/windows-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DRXLOG_TESTS=OFF

build/windows-bench-x86/build.ninja:
	$(CMAKE) -S . -B build/windows-bench-x86 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake -DRXLOG_TESTS=OFF

bench-windows: build/windows-bench/build.ninja build/windows-bench-x86/build.ninja
	$(CMAKE) --build build/windows-bench --target $(WINDOWS_BENCH) -j $(JOBS)
	$(CMAKE) --build build/windows-bench-x86 --target $(WINDOWS_BENCH) -j $(JOBS)
	tests/vm/run-x86.sh build/vm \
	    'bench/suite/windows_bench.sh build/windows-bench build/windows-bench-x86'

# The fuzz targets (clang, libFuzzer): `make fuzz` runs each for FUZZ_SECONDS, `make test`
# each for FUZZ_SMOKE_SECONDS from the checked-in seeds.
FUZZ_SECONDS ?= 300
FUZZ_SMOKE_SECONDS ?= 10

build/fuzz/build.ninja:
	$(CMAKE) --preset fuzz

fuzz-targets: build/fuzz/build.ninja
	$(PHASE) "fuzz build" $(CMAKE) --build --preset fuzz --target fuzz_targets -j $(JOBS)

fuzz: fuzz-targets
	fuzz/run_fuzzers.sh build/fuzz $(FUZZ_SECONDS)

fuzz-smoke: fuzz-targets
	$(PHASE) "fuzz smoke" fuzz/run_fuzzers.sh build/fuzz $(FUZZ_SMOKE_SECONDS)

format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

clean:
	rm -rf build
