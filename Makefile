# A wrapper over the CMake build, for tools that build engines with make:
#   make -j [EXE=path]    the release engine, copied to EXE (default: ./varnolt)
#   make profile-build [EXE=path]
#                         the same engine built guided by the profile of a training run of
#                         "varnolt bench" (GCC; CMake option VARNOLT_PGO), copied to EXE
#   make bench            the node signature: the last line of "varnolt bench"
#   make test             the whole test suite, as the README's test command runs it
#   make clean            removes the build folder
# BUILD names the CMake build folder (default: build-make); CMAKE names cmake.
BUILD ?= build-make
CMAKE ?= cmake
EXE ?= varnolt

.PHONY: all build profile-build bench test clean

all: build
	mkdir -p $(dir $(EXE))
	cp $(BUILD)/varnolt $(EXE)

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF
	$(CMAKE) --build $(BUILD) --parallel

profile-build:
	$(CMAKE) -S . -B $(BUILD)-pgo -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=OFF -DVARNOLT_PGO=ON
	$(CMAKE) --build $(BUILD)-pgo --parallel
	mkdir -p $(dir $(EXE))
	cp $(BUILD)-pgo/varnolt $(EXE)

bench: build
	$(BUILD)/varnolt bench | tail -n 1

test:
	$(CMAKE) -S . -B $(BUILD)-tests -DCMAKE_BUILD_TYPE=Release -DVARNOLT_TESTS=ON
	$(CMAKE) --build $(BUILD)-tests --parallel
	ctest --test-dir $(BUILD)-tests --output-on-failure --no-tests=error -j4

clean:
	rm -rf $(BUILD) $(BUILD)-tests $(BUILD)-pgo
