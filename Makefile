# Two entry points: `make play` builds everything and starts the game, `make test` builds and
# runs the whole test suite. Both install the Debian packages they need first.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: setup build play test test-sanitize fuzz clean

setup:
	@bash scripts/setup.sh

build: setup
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/game && ./Game

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	$(MAKE) test BUILD=build-asan CMAKE_FLAGS="-DGAME_SANITIZE=ON"

fuzz: setup
	bash scripts/fuzz.sh

clean:
	rm -rf build build-asan build-fuzz
