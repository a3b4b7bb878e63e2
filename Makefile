# Thin wrapper over CMake presets. CI builds with warnings as errors.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
JOBS ?= 2

.PHONY: deps configure build run test bench format clean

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

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
