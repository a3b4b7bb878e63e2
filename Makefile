# Thin wrapper over CMake presets. CI builds with warnings as errors.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
# As many jobs as the machine has cores; JOBS=N on the command line overrides.
JOBS ?= $(shell getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)

.PHONY: deps configure build run test bench package format clean asan tidy \
	windows-toolchain windows windows-package windows-test

deps:
	@bash scripts/install-deps.sh

$(BUILD_DIR)/CMakeCache.txt:
	cmake --preset $(PRESET)

configure: deps $(BUILD_DIR)/CMakeCache.txt

build: configure
	cmake --build --preset $(PRESET) -j $(JOBS)

# Running needs the program alone; the tests and benchmarks are built by `test` and `bench`.
run: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target pellio
	./$(BUILD_DIR)/src/pellio

test: build
	ctest --preset $(PRESET) -j $(JOBS)

bench: build
	bash scripts/run-bench.sh $(BUILD_DIR)

# The Debian package $(BUILD_DIR)/pellio_<version>_<arch>.deb, made by CPack (packaging/).
package: configure
	cmake --build --preset $(PRESET) -j $(JOBS) --target pellio pellio_package_files
	cd $(BUILD_DIR) && cpack

# Clang 16 with AddressSanitizer and UndefinedBehaviorSanitizer; the end-to-end run is left out
# (it starts the program under Xvfb and takes long with the sanitizers).
asan:
	@bash scripts/install-deps.sh --asan
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS) -E e2e

# clang-tidy with .clang-tidy over every source of the tree, using the default build's compile commands.
tidy: build
	@bash scripts/install-deps.sh --tidy
	run-clang-tidy-16 -quiet -p $(BUILD_DIR) -j $(JOBS) '$(CURDIR)/(src|tests|bench)/'

# Windows from Linux (scripts/windows/): Debian's MinGW-w64 toolchain and the Windows libraries
# built from Debian's source packages (cached under ~/.cache/pellio-windows), pellio.exe with its
# DLLs in build/windows/deploy, the installer build/windows/Pellio-<version>-win64.exe, and the
# whole suite plus the installer's end-to-end run under Wine.
WINDOWS_JOBS ?= 6

windows-toolchain:
	WINDOWS_JOBS=$(WINDOWS_JOBS) bash scripts/windows/toolchain.sh

windows:
	WINDOWS_JOBS=$(WINDOWS_JOBS) bash scripts/windows/build.sh build

windows-package:
	WINDOWS_JOBS=$(WINDOWS_JOBS) bash scripts/windows/build.sh package

windows-test:
	WINDOWS_JOBS=$(WINDOWS_JOBS) bash scripts/windows/build.sh test

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
